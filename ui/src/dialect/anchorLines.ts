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

/**
 * Whether a line ends the paragraph above it rather than going on with its
 * text: a heading, quote, fence or list item that may interrupt one (an
 * empty item or one numbered from 2 does not).
 */
function interruptsParagraph(line: string): boolean {
  return /^[ \t]*(?:>|```|~~~|[-*+][ \t]|1[.)][ \t]|#{1,6}(?:[ \t]|$))/.test(line);
}

/**
 * Line index -> id of every anchor line that belongs to the block above it.
 * A line of text right below would run on from the anchor line, making the
 * two one paragraph that anchors nothing.
 */
export function blockAnchorLines(lines: readonly string[]): Map<number, string> {
  const verbatim = verbatimLines(lines);
  const found = new Map<number, string>();
  for (let i = 1; i < lines.length; i++) {
    if (verbatim[i]) continue;
    const id = loneAnchorId(lines[i]);
    const next = lines[i + 1];
    const runsOn = next !== undefined && next.trim() !== "" && !interruptsParagraph(next);
    if (id !== undefined && !runsOn && carriesAnchorLine(lines[i - 1], verbatim[i - 1])) found.set(i, id);
  }
  return found;
}
