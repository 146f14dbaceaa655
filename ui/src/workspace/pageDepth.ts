// How deep a page's blocks nest. The editor converts and draws nested
// blocks by recursion, and the conversion's time grows with the depth, so a
// page deeper than the editor can be trusted with is shown as text.

/** The deepest page the editor is given; the engine refuses outlines deeper than this too. */
export const MAX_EDITOR_DEPTH = 1000;

interface Nested {
  children: readonly Nested[];
}

/** The number of levels in `blocks` (1 for blocks without children), counted without recursion. */
export function nestingDepth(blocks: readonly Nested[]): number {
  let deepest = 0;
  const open: Array<[readonly Nested[], number]> = [[blocks, 1]];
  for (let next = open.pop(); next !== undefined; next = open.pop()) {
    const [level, depth] = next;
    if (level.length === 0) continue;
    deepest = Math.max(deepest, depth);
    for (const block of level) open.push([block.children, depth + 1]);
  }
  return deepest;
}

/** The cause shown for a page too deep for the editor, in the engine's words. */
export function tooDeepText(): string {
  return `page nested deeper than ${MAX_EDITOR_DEPTH} levels`;
}
