// An anchor on a line of its own directly under a table, code, a display
// formula or an image belongs to the block above: those blocks have no line
// of text to carry it, so the engine writes their anchor there.
import { loneAnchorId, splitTrailingAnchor } from "./anchors";
import { parseImageLine } from "./lineReaders";
import { verbatimLines } from "./verbatimLines";

const oneLineFormula = /^\s*\$\$\s[\s\S]*\s\$\$\s*$/;

function carriesAnchorLine(line: string, verbatim: boolean): boolean {
  if (verbatim) return true;
  const trimmed = line.trim();
  if (trimmed === "" || splitTrailingAnchor(trimmed).id !== undefined) return false;
  return trimmed.includes("|") || parseImageLine(trimmed) !== null || oneLineFormula.test(trimmed);
}

/** Line index -> id of every anchor line that belongs to the block above it. */
export function blockAnchorLines(lines: readonly string[]): Map<number, string> {
  const verbatim = verbatimLines(lines);
  const found = new Map<number, string>();
  for (let i = 1; i < lines.length; i++) {
    if (verbatim[i]) continue;
    const id = loneAnchorId(lines[i]);
    if (id !== undefined && carriesAnchorLine(lines[i - 1], verbatim[i - 1])) found.set(i, id);
  }
  return found;
}
