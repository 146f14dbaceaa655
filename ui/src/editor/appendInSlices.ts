// A long page enters its editor in slices after a first screen, so that no
// single task builds a thousand blocks while the user waits to see or type.
// Every transaction also pays for work over the whole document (the
// editor's own plugins walk it), so a slice is as large as its time allows.
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { nextTask } from "../dialect/steps";
import { withStandIns } from "./createWikiEditor";
import type { WikiEditor } from "./schema";

/** The first slice, and the time a slice may take before others get their turn. */
const FIRST_SLICE_BLOCKS = 20;
const SLICE_BUDGET_MS = 40;

/**
 * Blocks the next slice may hold, from the time the last one took per block.
 * It grows at most fourfold: later blocks may be heavier than the ones timed.
 */
function nextSliceSize(blocks: number, elapsedMs: number): number {
  const fitting = Math.floor((SLICE_BUDGET_MS * blocks) / Math.max(elapsedMs, 1));
  return Math.max(1, Math.min(4 * blocks, fitting));
}

function insertAfter(editor: WikiEditor, slice: readonly EditorBlock[], after: string): string {
  const inserted = editor.transact((tr) => {
    tr.setMeta("addToHistory", false);
    // The page's own text: a web address ending a block stays text, as it is in the first screen.
    tr.setMeta("preventAutolink", true);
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
  let size = FIRST_SLICE_BLOCKS;
  while (next < rest.length) {
    await nextTask();
    if (gone()) return false;
    const slice = rest.slice(next, next + size);
    next += slice.length;
    const started = performance.now();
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
    size = nextSliceSize(slice.length, performance.now() - started);
  }
  return true;
}
