// Block ids and anchors as the front end reads them: wider than the engine's
// own "b-" + 8 letters or digits, so that any id a page carries is kept.

export const blockIdPattern = /b-[A-Za-z0-9_-]+/;

const wholeBlockId = /^b-[A-Za-z0-9_-]+$/;

export function isBlockId(text: string): boolean {
  return wholeBlockId.test(text);
}

// White space or the text's start, a caret, an id, then only white space to
// the end: a text that is only an anchor is an empty block carrying that id.
const trailingAnchor = /(?:^|\s)\^(b-[A-Za-z0-9_-]+)\s*$/;
const loneAnchor = /^\s*\^(b-[A-Za-z0-9_-]+)\s*$/;

export interface SplitAnchor {
  text: string;
  id: string | undefined;
}

export function splitTrailingAnchor(text: string): SplitAnchor {
  const found = trailingAnchor.exec(text);
  if (!found) return { text, id: undefined };
  return { text: text.slice(0, found.index).trimEnd(), id: found[1] };
}

/** The id when the whole text is one anchor (white space around allowed). */
export function loneAnchorId(text: string): string | undefined {
  return loneAnchor.exec(text)?.[1];
}
