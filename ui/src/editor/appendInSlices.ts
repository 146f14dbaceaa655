// A long page enters its editor in slices after a first screen, so that no
// single task builds a thousand blocks while the user waits to see or type.
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { nextTask } from "../dialect/steps";
import { withStandIns } from "./createWikiEditor";
import type { WikiEditor } from "./schema";

/** Blocks added per step, and the time a run of steps may take before others get their turn. */
const SLICE_BLOCKS = 20;
const SLICE_BUDGET_MS = 30;

function insertAfter(editor: WikiEditor, slice: readonly EditorBlock[], after: string): string {
  const inserted = editor.transact((tr) => {
    tr.setMeta("addToHistory", false);
    // The user may have removed the block to follow; then the page's end will do.
    const anchor = editor.getBlock(after) ?? editor.document[editor.document.length - 1];
    return editor.insertBlocks(slice as never, anchor, "after");
  });
  return inserted[inserted.length - 1].id;
}

/**
 * Appends `rest` after the block `after`; false when the editor went away
 * first. `appending` is set while a slice goes in, so its change is not
 * taken for an edit. A slice the editor refuses goes in with its refused
 * blocks held as raw Markdown; it throws only when even that is refused.
 */
export async function appendInSlices(
  editor: WikiEditor,
  rest: readonly EditorBlock[],
  sourceById: SourceMap,
  after: string,
  gone: () => boolean,
  appending: { current: boolean },
): Promise<boolean> {
  let next = 0;
  while (next < rest.length) {
    await nextTask();
    if (gone()) return false;
    const until = performance.now() + SLICE_BUDGET_MS;
    while (next < rest.length && performance.now() < until) {
      const slice = rest.slice(next, next + SLICE_BLOCKS);
      next += slice.length;
      appending.current = true;
      try {
        try {
          after = insertAfter(editor, slice, after);
        } catch {
          after = insertAfter(editor, withStandIns(slice, sourceById), after);
        }
      } finally {
        appending.current = false;
      }
    }
  }
  return true;
}
