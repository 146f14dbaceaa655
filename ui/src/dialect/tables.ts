// Pipe tables in one canonical form, so that the editor's table and the page
// agree on rows, columns and where the table's anchor goes.
import { verbatimLines } from "./verbatimLines";

const rowAnchor = /\s\^(b-[A-Za-z0-9_-]+)(\|?)\s*$/;
const delimiterCell = /^:?-+:?$/;

/** Cells split at unescaped "|", escapes kept, each trimmed. */
export function splitTableCells(row: string): string[] {
  const inner = row.slice(1, -1);
  const cells: string[] = [];
  let cell = "";
  for (let i = 0; i < inner.length; i++) {
    if (inner[i] === "\\" && i + 1 < inner.length) {
      cell += inner[i] + inner[i + 1];
      i++;
    } else if (inner[i] === "|") {
      cells.push(cell.trim());
      cell = "";
    } else {
      cell += inner[i];
    }
  }
  cells.push(cell.trim());
  return cells;
}

interface TableRow {
  cells: string[];
  anchor: string | undefined;
}

function readRow(line: string): TableRow | null {
  let text = line;
  let anchor: string | undefined;
  const found = rowAnchor.exec(text);
  if (found) {
    anchor = found[1];
    text = text.slice(0, found.index) + found[2];
  }
  text = text.trim();
  if (text.length < 2 || !text.startsWith("|") || !text.endsWith("|")) return null;
  const cells = splitTableCells(text);
  return cells.length >= 2 ? { cells, anchor } : null;
}

function isDelimiterRow(row: TableRow | undefined): boolean {
  return !!row && row.cells.length >= 2 && row.cells.every((cell) => delimiterCell.test(cell));
}

function writeRow(cells: readonly string[], columns: number, filler: string): string {
  const padded = Array.from({ length: columns }, (_, i) => cells[i] ?? filler);
  return "| " + padded.join(" | ") + " |";
}

export function normalizeMarkdownTables(text: string): string {
  return normalizeTableLines(text.replace(/\r\n/g, "\n").split("\n")).lines.join("\n");
}

export interface NormalizedLines {
  lines: string[];
  /** For each output line, the first and last input line it was made from. */
  origin: [number, number][];
}

/** `normalizeMarkdownTables` on lines, telling where each output line came from. */
export function normalizeTableLines(lines: readonly string[]): NormalizedLines {
  const verbatim = verbatimLines(lines);
  const rowAt = (i: number) => (i < lines.length && !verbatim[i] ? readRow(lines[i]) : null);
  const out: string[] = [];
  const origin: [number, number][] = [];
  for (let i = 0; i < lines.length; ) {
    const first = rowAt(i);
    if (!first) {
      out.push(lines[i]);
      origin.push([i, i]);
      i++;
      continue;
    }
    const rows: TableRow[] = [first];
    let next = i + 1;
    for (;;) {
      const row = rowAt(next);
      if (row) {
        rows.push(row);
        next++;
        continue;
      }
      // A blank line inside a table is dropped, unless a new table (with its
      // own delimiter row) starts after it.
      const blank = next < lines.length && !verbatim[next] && lines[next].trim() === "";
      const after = rowAt(next + 1);
      if (blank && after && !isDelimiterRow(rowAt(next + 2) ?? undefined)) {
        next++;
        continue;
      }
      break;
    }
    if (rows.length === 1) {
      out.push(lines[i]);
      origin.push([i, i]);
      i = next;
      continue;
    }
    const hasDelimiter = isDelimiterRow(rows[1]);
    const body = hasDelimiter ? [rows[0], ...rows.slice(2)] : rows;
    const columns = Math.max(2, ...body.map((row) => row.cells.length));
    const written = [writeRow(rows[0].cells, columns, "")];
    written.push(writeRow(hasDelimiter ? rows[1].cells : [], columns, "---"));
    for (const row of body.slice(1)) written.push(writeRow(row.cells, columns, ""));
    const anchor = rows.find((row) => row.anchor !== undefined)?.anchor;
    if (anchor !== undefined) {
      const last = written.length - 1;
      written[last] = written[last].replace(/\s*\|$/, ` ^${anchor} |`);
    }
    out.push(...written);
    for (const _ of written) origin.push([i, next - 1]);
    i = next;
  }
  return { lines: out, origin };
}
