// The open page's Markdown as last written from the editor, kept outside the
// workspace's state: writing it re-renders only what shows it (the
// attachments box), never the whole screen, and a keystroke writes nothing.
export interface EditorText {
  /** The text as last written. */
  current(): string;
  /** The text, written first when an edit has not been written yet. */
  now(): string;
  subscribe(listener: () => void): () => void;
}

export interface EditorTextCell extends EditorText {
  set(text: string): void;
}

/** `writePending` writes the pending edit and answers its text, or null when nothing is pending. */
export function createEditorText(writePending: () => string | null): EditorTextCell {
  let text = "";
  const listeners = new Set<() => void>();
  return {
    current: () => text,
    now: () => writePending() ?? text,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set(next) {
      if (next === text) return;
      text = next;
      for (const listener of listeners) listener();
    },
  };
}
