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
    return editor.insertBlocks(slice as never, after, "after");
  });
  return inserted[inserted.length - 1].id;
}

/**
 * Inserts the slice after the block `after`. Looking the block up first
 * would walk the document once more per slice, so it is looked up only when
 * the insert fails: the user may have removed it (then the page's end will
 * do), or the editor refused the slice (then its refused blocks go in as
 * raw Markdown).
 */
function insertSlice(editor: WikiEditor, slice: readonly EditorBlock[], sourceById: SourceMap, after: string): string {
  try {
    return insertAfter(editor, slice, after);
  } catch {
    if (editor.getBlock(after) !== undefined) return insertAfter(editor, withStandIns(slice, sourceById), after);
  }
  const end = editor.document[editor.document.length - 1].id;
  try {
    return insertAfter(editor, slice, end);
  } catch {
    return insertAfter(editor, withStandIns(slice, sourceById), end);
  }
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
      after = insertSlice(editor, slice, sourceById, after);
    } finally {
      appending.current = false;
    }
    size = nextSliceSize(slice.length, performance.now() - started);
  }
  return true;
}
