// A long text parsed part by part, one part a step. It is cut only before a
// line where every block of the text before has ended: after a blank line,
// outside fences and HTML blocks, at a line that neither indents nor opens a
// list item or a table row (which could join what came before). A part's
// nodes, moved to where the part starts, are then the nodes the whole text
// gives. A text with definitions, which reach across the whole text, is
// parsed whole. Pieces of the common shapes (plain lines between blank
// lines) are read without the parser, which costs most of a page's open.
import type { Content, Nodes } from "mdast";
import { parseMarkdown } from "./processor";
import { readSimpleBlocks } from "./simpleBlocks";
import type { Steps } from "./steps";

/** About the text one step parses. */
const PART_CHARS = 3000;

const fenceOpen = /^ {0,3}(`{3,}(?=[^`]*$)|~{3,})/;
/** HTML blocks that a blank line does not end, with what ends them. */
const htmlBlocks: [RegExp, RegExp][] = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:[\s>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

const isBlank = (line: string) => /^[ \t]*$/.test(line);

/** A line that, after a blank line, may still belong to the block before. */
const mayJoinAbove = (line: string) => /^(?:[ \t]|[*+|-]|\d{1,9}[.)])/.test(line);

function closesFence(line: string, fence: string): boolean {
  // An anchor after the fence still closes it.
  const match = /^ {0,3}(`{3,}|~{3,})(?:[ \t]+\^b-[A-Za-z0-9]{8})?[ \t]*$/.exec(line);
  return match !== null && match[1][0] === fence[0] && match[1].length >= fence.length;
}

/** Where each part starts: line starts of the text, the first 0. */
export function partStarts(text: string, partChars = PART_CHARS): number[] {
  // A lone CR ends a line for the parser but not for this scan.
  if (text.includes("]:") || /\r(?!\n)/.test(text)) return [0];
  const starts = [0];
  let fence: string | null = null;
  let htmlEnd: RegExp | null = null;
  let previousBlank = false;
  let offset = 0;
  for (const rawLine of text.split("\n")) {
    const line = rawLine.endsWith("\r") ? rawLine.slice(0, -1) : rawLine;
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
    } else if (htmlEnd !== null) {
      if (htmlEnd.test(line)) htmlEnd = null;
    } else {
      if (previousBlank && !isBlank(line) && !mayJoinAbove(line) && offset - starts[starts.length - 1] >= partChars) {
        starts.push(offset);
      }
      fence = fenceOpen.exec(line)?.[1] ?? null;
      const html = htmlBlocks.find(([open]) => open.test(line));
      if (html && !html[1].test(line.replace(html[0], ""))) htmlEnd = html[1];
    }
    previousBlank = isBlank(line);
    offset += rawLine.length + 1;
  }
  return starts;
}

/** The node a text ends in: its last node, or that node's last, down through lists and quotes. */
function deepestLast(node: Content): Content {
  if (node.type !== "list" && node.type !== "listItem" && node.type !== "blockquote") return node;
  const last = node.children[node.children.length - 1];
  return last === undefined ? node : deepestLast(last as Content);
}

/**
 * Whether the parser ended a part's last block itself, rather than at the
 * part's end: a fence or HTML block left open would run on into the next
 * part. One inside a list or quote is taken as open: the next part would
 * close it, and with it the blank lines it holds.
 */
function endsClosed(text: string, last: Content | undefined): boolean {
  if (last === undefined) return true;
  const deepest = deepestLast(last);
  if (deepest.type !== "code" && deepest.type !== "html") return true;
  const source = text.slice(deepest.position?.start.offset ?? 0, deepest.position?.end.offset ?? text.length);
  const lines = source.split(/\r?\n/);
  const html = deepest.type === "html" ? htmlBlocks.find(([open]) => open.test(lines[0])) : undefined;
  const fence = deepest.type === "code" ? fenceOpen.exec(lines[0])?.[1] : undefined;
  if (html === undefined && fence === undefined) return true;
  if (deepest !== last) return false;
  if (html) return html[1].test(source.replace(html[0], ""));
  return lines.length > 1 && closesFence(lines[lines.length - 1], fence!);
}

/** Moves a part's nodes to where it stands in the whole text. */
function shift(node: Nodes, offset: number, lines: number): void {
  const position = node.position;
  if (position) {
    for (const point of [position.start, position.end]) {
      if (point.offset !== undefined) point.offset += offset;
      point.line += lines;
    }
  }
  if ("children" in node) for (const child of node.children) shift(child, offset, lines);
}

const lineCount = (text: string) => text.split("\n").length - 1;

/**
 * The top-level nodes of `text`, a part a step. A piece between two cuts
 * made only of the common shapes is read without the parser; the pieces
 * between those are parsed together, about `partChars` at a time.
 */
export function* parseInParts(text: string, partChars = PART_CHARS): Steps<Content[]> {
  const starts = [...partStarts(text, 1), text.length];
  const pieces = starts.length - 1;
  const nodes: Content[] = [];
  let line = 0;
  const take = (from: number, to: number, parsed: Content[]) => {
    for (const node of parsed) shift(node, starts[from], line);
    nodes.push(...parsed);
    line += lineCount(text.slice(starts[from], starts[to]));
  };
  const simple = (piece: number) => readSimpleBlocks(text.slice(starts[piece], starts[piece + 1]));
  for (let from = 0; from < pieces; yield) {
    const read = simple(from);
    if (read !== null) {
      take(from, from + 1, read);
      from++;
      continue;
    }
    let to = from + 1;
    while (to < pieces && starts[to] - starts[from] < partChars && simple(to) === null) to++;
    let part = text.slice(starts[from], starts[to]);
    let parsed = parseMarkdown(part).children as Content[];
    // A block left open takes the next piece in with it.
    while (to < pieces && !endsClosed(part, parsed[parsed.length - 1])) {
      part = text.slice(starts[from], starts[++to]);
      parsed = parseMarkdown(part).children as Content[];
    }
    take(from, to, parsed);
    from = to;
  }
  return nodes;
}
