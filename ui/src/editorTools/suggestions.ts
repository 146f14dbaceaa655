// Opening a suggestion menu from the toolbar or the slash menu, and writing
// the chosen completion into the block it was opened for.
import { cursorBlock, editBlockEnd, type EditorHost } from "./editorOps";
import { completionEdit, triggerEdit, type SuggestionKind, type Trigger } from "./textRules";

const MENU_DELAY_MS = 25;

/**
 * The block a menu opened by the tools was meant for. A menu that the user
 * opens by typing forgets it, so that its completion goes to the block being
 * typed in.
 */
export interface SuggestionTarget {
  remember(blockId: string | undefined): void;
  /** Runs `open`; the menu it shows is the tools' own. */
  openOwnMenu(open: () => void): void;
  /** A menu has just been shown. */
  menuShown(): void;
  take(): string | undefined;
}

// Set only while the tools open their own menu; the editor shows it at once.
let openingOwnMenu = false;

/** A target kept in `store`, which outlives the components that use it. */
export function createSuggestionTarget(store: { current: string | null } = { current: null }): SuggestionTarget {
  return {
    remember(blockId) {
      store.current = blockId ?? null;
    },
    openOwnMenu(open) {
      openingOwnMenu = true;
      try {
        open();
      } finally {
        openingOwnMenu = false;
      }
    },
    menuShown() {
      if (!openingOwnMenu) store.current = null;
    },
    take() {
      const blockId = store.current ?? undefined;
      store.current = null;
      return blockId;
    },
  };
}

/** Writes the trigger at the end of the cursor block and opens its menu. */
export function openTriggerMenu(host: EditorHost, target: SuggestionTarget, trigger: Trigger): void {
  const block = cursorBlock(host.editor);
  const blockId = editBlockEnd(host, (text, from) => triggerEdit(text, trigger, from), true, block?.id);
  target.remember(blockId);
  // The caret moves after the current event; the menu opens where it lands.
  setTimeout(() => {
    try {
      target.openOwnMenu(() => host.editor.openSuggestionMenu(trigger));
    } catch {
      // Without a view the text stays and the user can type on.
    }
  }, MENU_DELAY_MS);
}

/** Replaces the typed trigger and query of the menu's block with the completion. */
export function completeSuggestion(
  host: EditorHost,
  target: SuggestionTarget,
  kind: SuggestionKind,
  completion: string,
): void {
  const blockId = target.take();
  editBlockEnd(host, (text, from) => completionEdit(text, kind, completion, from), true, blockId);
}
