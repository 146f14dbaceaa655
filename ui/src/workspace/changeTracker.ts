// Whether the editor's document still reads as the page as loaded, at the
// cost of the blocks an edit touched. The editor hands back the same block
// object for every block an edit left alone, so each block's Markdown is
// remembered by identity and only a changed block is written again. The page
// reads as loaded when the sequence of its non-empty block texts equals the
// loaded one, the page's Markdown being a function of that sequence. A
// differing sequence nearly always means differing Markdown; the exact
// comparison of the whole text waits until the user pauses.
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { serializeTopLevelBlock } from "../dialect/fromBlocks";

export interface ChangeTracker {
  /** True when some block reads differently from the page as loaded. */
  differs(document: readonly EditorBlock[]): boolean;
  /** Writes and remembers the blocks not seen yet; for idle time after a load. */
  remember(blocks: readonly EditorBlock[]): void;
}

/** The texts of the loaded blocks that the tracker compares with: each block's own, empty ones left out. */
export function loadedBlockTexts(blocks: readonly EditorBlock[], sourceById: SourceMap): string[] {
  return blocks.map((block) => serializeTopLevelBlock(block, 0, sourceById)).filter((text) => text !== "");
}

export function createChangeTracker(baseline: readonly string[], sourceById: SourceMap): ChangeTracker {
  const written = new WeakMap<EditorBlock, string>();
  const textOf = (block: EditorBlock) => {
    let text = written.get(block);
    if (text === undefined) {
      text = serializeTopLevelBlock(block, 0, sourceById);
      written.set(block, text);
    }
    return text;
  };
  return {
    differs(document) {
      let next = 0;
      for (const block of document) {
        const text = textOf(block);
        if (text === "") continue;
        if (next >= baseline.length || baseline[next] !== text) return true;
        next += 1;
      }
      return next !== baseline.length;
    },
    remember(blocks) {
      for (const block of blocks) textOf(block);
    },
  };
}
