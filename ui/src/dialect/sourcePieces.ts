// Where each block of a page lies in the page's own text. The reader parses
// a normalised copy of the body (tables rewritten, anchor lines below blocks
// taken out); a span found there is moved back onto the body as the file has
// it, so that a save can write an untouched block with its own bytes.
import { PAGE_RECORD, type EditorBlock, type SourceMap } from "./blockTypes";

/** Start and end offsets of a block's own text in the body, its children left out. */
export type Span = [number, number];

export interface BodyLines {
  /** The body as the file has it (line ends included). */
  text: string;
  /** Offset of each line's start. */
  starts: number[];
  /** Each line's length without its line end. */
  lengths: number[];
}

export function bodyLines(text: string): BodyLines {
  const starts: number[] = [];
  const lengths: number[] = [];
  let start = 0;
  for (;;) {
    const end = text.indexOf("\n", start);
    const stop = end < 0 ? text.length : end;
    starts.push(start);
    lengths.push(stop > start && text[stop - 1] === "\r" ? stop - start - 1 : stop - start);
    if (end < 0) break;
    start = end + 1;
  }
  return { text, starts, lengths };
}

/** The body offset of the end of line `line`, its line end left out. */
export function lineEnd(body: BodyLines, line: number): number {
  return body.starts[line] + body.lengths[line];
}

/**
 * Maps offsets of the parsed text onto the body. `kept` gives, for each
 * parsed line, the normalised line it is; `origin` gives, for each
 * normalised line, the body lines it was made from (a rewritten table: a
 * run of them).
 */
export function offsetMapper(
  body: BodyLines,
  parsed: string,
  kept: readonly number[],
  origin: readonly [number, number][],
): (offset: number, end: boolean) => number {
  const starts = [0];
  for (let i = parsed.indexOf("\n"); i >= 0; i = parsed.indexOf("\n", i + 1)) starts.push(i + 1);
  return (offset, end) => {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    const column = offset - starts[low];
    const [first, last] = origin[kept[low]];
    if (first === last) return body.starts[first] + Math.min(column, body.lengths[first]);
    // A rewritten table is one piece of the body: its spans start and end with it.
    if (end) return lineEnd(body, last);
    const indent = /^[ \t]*/.exec(body.text.slice(body.starts[first], lineEnd(body, first)))![0].length;
    return body.starts[first] + Math.min(column, indent);
  };
}

function lineEndingOf(text: string): string {
  return text.includes("\r\n") ? "\r\n" : "\n";
}

/** The page's indentation step, from the first indented line below a list item. */
function indentUnitOf(records: SourceMap): string {
  for (const record of Object.values(records)) {
    const indent = /\n([ \t]+)$/.exec(record.before ?? "")?.[1];
    if (indent !== undefined) return indent.startsWith("\t") ? "\t" : "  ";
  }
  return "  ";
}

/**
 * Records, for every block at any depth that has a span, its own text, the
 * text between it and the block before, its parent and its type, and for
 * the page the text before the first block and after the last. The pieces
 * and what lies between them, in document order, are the body.
 */
export function recordPieces(
  blocks: readonly EditorBlock[],
  spans: ReadonlyMap<EditorBlock, Span>,
  body: string,
  written: (block: EditorBlock) => string,
  records: SourceMap,
): void {
  let end = 0;
  let first = true;
  const visit = (block: EditorBlock, parent: string | undefined) => {
    const span = spans.get(block);
    if (span && block.id) {
      const start = Math.max(end, span[0]);
      const own = Math.max(start, span[1]);
      records[block.id] = {
        ...records[block.id],
        raw: "",
        before: first ? "" : body.slice(end, start),
        own: body.slice(start, own),
        written: written(block),
        parent,
        type: block.type,
      };
      if (first) records[PAGE_RECORD] = { raw: "", before: body.slice(0, start) };
      first = false;
      end = own;
      for (const child of block.children ?? []) visit(child, block.id);
      records[block.id].raw = body.slice(start, end);
    } else {
      for (const child of block.children ?? []) visit(child, block.id);
    }
  };
  for (const block of blocks) visit(block, undefined);
  const page = records[PAGE_RECORD] ?? { raw: "", before: "" };
  records[PAGE_RECORD] = {
    ...page,
    after: first ? body.slice(page.before!.length) : body.slice(end),
    lineEnd: lineEndingOf(body),
    indentUnit: indentUnitOf(records),
  };
}
