// Tags as the editor's "#" menu knows them: those the index found on the
// open page and those written in its text, saved or not.
import { compareText } from "../dialect/textOrder";

// A tag begins with a letter or digit, goes on with letters, digits, "_",
// "/" and "-", and ends on a word character: "#ai-" is the tag "ai".
const TAG = /(?:^|(?<=[\s(\[{]))#([\p{L}\p{N}][\p{L}\p{N}\p{M}_/-]*)/gu;
const TRAILING_NON_WORD = /[/-]+$/u;

/** The tags written in a text, each once, in order of appearance. */
export function findTags(text: string): string[] {
  const found = new Set<string>();
  for (const match of text.matchAll(TAG)) {
    const tag = match[1].replace(TRAILING_NON_WORD, "");
    if (tag !== "") found.add(tag);
  }
  return [...found];
}

/** The part of an outline block that carries its references. */
export interface BlockWithRefs {
  refs?: readonly { kind?: unknown; target?: unknown }[];
}


/** Every tag the menu offers, without repeats, in the reader's alphabetical order. */
export function knownTags(outlineBlocks: readonly BlockWithRefs[], ...texts: string[]): string[] {
  const tags = new Set<string>();
  for (const block of outlineBlocks) {
    for (const ref of block.refs ?? []) {
      if (ref.kind !== "tag" || typeof ref.target !== "string") continue;
      const tag = ref.target.replace(/^#/, "");
      if (tag !== "") tags.add(tag);
    }
  }
  for (const text of texts) for (const tag of findTags(text)) tags.add(tag);
  return [...tags].sort(compareText);
}
