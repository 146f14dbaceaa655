// What the first keystrokes on a page would otherwise build, built while the
// page is idle. The editor turns a typed web address into a link when a
// space follows it, and its address scanner is built on first use: the first
// space typed. ProseMirror reads each keystroke back from the page through
// a parser of the editor's schema, built and first run on the first key.
// And the whole path of a typed character (the change read back from the
// page, the typing rules, the transaction through every plugin, the redraw
// of its block) runs for the first time on the first key, its code compiled
// then. Each would be tens of milliseconds inside one keystroke; once built,
// warming again costs nothing.
import { DOMParser } from "@tiptap/pm/model";
import { tokenize } from "linkifyjs";
import { createWikiEditor } from "./createWikiEditor";
import type { WikiEditor } from "./schema";

const whenIdle: (run: () => void) => () => void =
  typeof requestIdleCallback === "function"
    ? (run) => {
        const id = requestIdleCallback(run);
        return () => cancelIdleCallback(id);
      }
    : (run) => {
        const id = setTimeout(run, 0);
        return () => clearTimeout(id);
      };

/** A paragraph as the editor draws one, read back as a keystroke is. */
function warmKeystrokeParser(editor: WikiEditor): void {
  const paragraph = document.createElement("p");
  paragraph.textContent = "warm";
  DOMParser.fromSchema(editor.pmSchema).parseSlice(paragraph);
}

let typedOnce = false;

/**
 * What the scratch editor types after its "warm": enough keys, a space
 * among them, for the browser to have compiled the typing path to its
 * faster code before the user's first keys, not during them.
 */
const WARMING_KEYS = "ing up the typing path";

const nextIdleMoment = () =>
  new Promise<void>((resolve) => {
    whenIdle(resolve);
  });

/**
 * Characters typed into an editor of its own, out of sight and out of the
 * page's focus, one per idle moment: the browser's edit of its text is read
 * back through the same code as a key typed into the page. Stops early once
 * `stopped` says so. Resolves with the text the editor read back, once the
 * editor is gone again.
 */
export async function typeIntoScratchEditor(
  keys: string = WARMING_KEYS,
  stopped: () => boolean = () => false,
): Promise<string> {
  const host = document.createElement("div");
  host.setAttribute("aria-hidden", "true");
  host.style.cssText = "position: fixed; left: -10000px; top: 0; width: 40rem; pointer-events: none;";
  // In a closed shadow root, so that nothing looking for the page's editor in
  // the document finds this one while it types.
  const hidden = host.attachShadow({ mode: "closed" });
  const mountPoint = document.createElement("div");
  hidden.append(mountPoint);
  document.body.append(host);
  try {
    const scratch = createWikiEditor([{ type: "paragraph", content: "warm" } as never], {});
    scratch.mount(mountPoint);
    try {
      scratch.prosemirrorView!.dom.spellcheck = false;
      for (const key of keys) {
        if (stopped()) break;
        // The editor may have drawn the text anew after the last key.
        const text = mountPoint.querySelector(".bn-inline-content")?.lastChild;
        if (text instanceof Text) text.data += key;
        // The browser reports the edit after this task.
        await new Promise((resolve) => setTimeout(resolve, 0));
        await nextIdleMoment();
      }
      const content = scratch.document[0].content;
      return Array.isArray(content) ? content.map((item) => ("text" in item ? item.text : "")).join("") : "";
    } finally {
      scratch.unmount();
    }
  } finally {
    host.remove();
  }
}

/**
 * Builds all three once the page is idle, the typing path in tasks of its
 * own; the returned function cancels what has not run yet. The compiled
 * code serves every editor after, so the scratch editor types once.
 */
export function warmTyping(editor: WikiEditor): () => void {
  let cancelTyping = () => {};
  let stopped = false;
  const cancel = whenIdle(() => {
    tokenize("");
    warmKeystrokeParser(editor);
    if (typedOnce) return;
    cancelTyping = whenIdle(() => {
      typedOnce = true;
      // Warming is worth nothing to the page if it fails; the page types as before.
      // Cut short by the page going, it is left to the next page.
      typeIntoScratchEditor(WARMING_KEYS, () => stopped).then(
        () => {
          if (stopped) typedOnce = false;
        },
        () => undefined,
      );
    });
  });
  return () => {
    stopped = true;
    cancel();
    cancelTyping();
  };
}
