// The common shapes of a page read without the full parser: lines of plain
// words standing alone between blank lines, each an ATX heading, a
// paragraph, a one-item bullet list or a one-line quote. For such a text it
// gives exactly the nodes the parser gives, positions included; for any
// other text it gives null, and the parser reads it. Plain words are words
// without any character that could start inline markup, an entity, an
// escape, an HTML tag or a bare web address; wiki links are plain words, as
// there are no definitions they could name.
import type { Blockquote, Content, Heading, List, Paragraph, Text } from "mdast";

/**
 * Plain words: a letter first (or a wiki link), no space last, none of
 * \ & ` * _ ~ < tab CR, no link or footnote, no address the parser links.
 */
const plainWords = /^(?!.*(?:[\\&`*_~<\t\r@]|\]\(|\[\^|\]:|www\.|:\/\/))(?:\p{L}|\[\[)(?:.*[^ ])?$/iu;

interface Point {
  line: number;
  column: number;
  offset: number;
}

const at = (line: number, column: number, offset: number): Point => ({ line, column, offset });

/** A paragraph of one text node from `column` to the end of the line. */
function paragraph(text: string, line: number, column: number, lineStart: number, lineLength: number): Paragraph {
  const start = () => at(line, column, lineStart + column - 1);
  const end = () => at(line, lineLength + 1, lineStart + lineLength);
  const words: Text = { type: "text", value: text, position: { start: start(), end: end() } };
  return { type: "paragraph", children: [words], position: { start: start(), end: end() } };
}

/** The whole line's position; new points each time, as a part's nodes are moved in place. */
function whole(line: number, lineStart: number, lineLength: number) {
  return { start: at(line, 1, lineStart), end: at(line, lineLength + 1, lineStart + lineLength) };
}

function heading(text: string, depth: number, line: number, lineStart: number, lineLength: number): Heading {
  const { children } = paragraph(text, line, depth + 2, lineStart, lineLength);
  return { type: "heading", depth: depth as Heading["depth"], children, position: whole(line, lineStart, lineLength) };
}

/** One line as its node, or null when it is not one of the shapes read here. */
function readLine(text: string, line: number, lineStart: number): Content | null {
  const hashes = /^#{1,6} /.exec(text)?.[0].length;
  if (hashes !== undefined) {
    const words = text.slice(hashes);
    // A closing run of #s is not part of the heading's text.
    return plainWords.test(words) && !words.endsWith("#") ? heading(words, hashes - 1, line, lineStart, text.length) : null;
  }
  if (text.startsWith("- ") || text.startsWith("> ")) {
    const words = text.slice(2);
    if (!plainWords.test(words)) return null;
    const inner = paragraph(words, line, 3, lineStart, text.length);
    if (text[0] === ">") return { type: "blockquote", children: [inner], position: whole(line, lineStart, text.length) } satisfies Blockquote;
    return {
      type: "list",
      ordered: false,
      start: null,
      spread: false,
      children: [{ type: "listItem", spread: false, checked: null, children: [inner], position: whole(line, lineStart, text.length) }],
      position: whole(line, lineStart, text.length),
    } satisfies List;
  }
  return plainWords.test(text) ? paragraph(text, line, 1, lineStart, text.length) : null;
}

/** The parser's top-level nodes of `text`, or null when it is not made of the shapes read here. */
export function readSimpleBlocks(text: string): Content[] | null {
  const nodes: Content[] = [];
  let lineStart = 0;
  let previousBlank = true;
  let line = 0;
  for (const lineText of text.split("\n")) {
    line++;
    if (lineText === "") {
      previousBlank = true;
    } else {
      // Two lines in a row make one block; an item after an item, one list.
      const last = nodes[nodes.length - 1];
      if (!previousBlank || (last?.type === "list" && lineText.startsWith("- "))) return null;
      const node = readLine(lineText, line, lineStart);
      if (node === null) return null;
      nodes.push(node);
      previousBlank = false;
    }
    lineStart += lineText.length + 1;
  }
  return nodes;
}
