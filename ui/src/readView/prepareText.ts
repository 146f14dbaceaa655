// Text passes before the Markdown parser: tables get their anchor moved out
// below them, display formulas are taken out whole. Code and formula bodies
// are left alone by both.
import { loneAnchorId } from "../dialect/anchors";
import { normalizeMarkdownTables } from "../dialect/tables";
import { codeLines, isMathFenceLine, verbatimLines } from "../dialect/verbatimLines";
import { anchorSpan } from "./inlineText";
import { renderMath } from "../dialect/math";

const tableLineAnchor = /\s\^(b-[A-Za-z0-9_-]+)\s*(\|?)\s*$/;
const delimiterRow = /^\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)+\|?$/;

function withoutAnchor(line: string): { line: string; anchor: string | undefined } {
  const found = tableLineAnchor.exec(line);
  if (!found) return { line, anchor: undefined };
  return { line: (line.slice(0, found.index) + found[2]).trimEnd(), anchor: found[1] };
}

export function prepareTablesForReading(text: string): string {
  const lines = normalizeMarkdownTables(text).split("\n");
  const verbatim = verbatimLines(lines);
  const out: string[] = [];
  const pipeLine = (i: number) => i < lines.length && !verbatim[i] && withoutAnchor(lines[i]).line.includes("|");
  for (let i = 0; i < lines.length; ) {
    const next = i + 1 < lines.length && !verbatim[i + 1] ? withoutAnchor(lines[i + 1]).line.trim() : "";
    if (!pipeLine(i) || !delimiterRow.test(next)) {
      out.push(lines[i]);
      i++;
      continue;
    }
    let anchor: string | undefined;
    for (; pipeLine(i); i++) {
      const row = withoutAnchor(lines[i]);
      out.push(row.line);
      if (row.anchor !== undefined) anchor = row.anchor;
    }
    // The anchor line right under the table is its anchor, never a row.
    const below = i < lines.length && !verbatim[i] ? loneAnchorId(lines[i]) : undefined;
    if (below !== undefined && anchor === undefined) {
      anchor = below;
      i++;
    }
    if (anchor !== undefined) out.push("", "^" + anchor, "");
  }
  return out.join("\n");
}

export interface ExtractedMath {
  text: string;
  formulas: string[];
}

export function mathPlaceholder(n: number): string {
  return `WIKI_MATH_BLOCK_${n}_PLACEHOLDER`;
}

export function renderFormulaBlock(source: string, anchor: string | undefined): string {
  const lines = source.split("\n");
  let id = anchor;
  const takeAnchor = (line: string | undefined) => {
    const found = line === undefined ? undefined : loneAnchorId(line);
    if (found !== undefined) id ??= found;
    return found !== undefined;
  };
  while (lines.length > 0 && takeAnchor(lines[0])) lines.shift();
  while (lines.length > 0 && takeAnchor(lines[lines.length - 1])) lines.pop();
  const html = `<div class="wiki-math">${renderMath(lines.join("\n").trim(), true)}</div>`;
  return id !== undefined ? `${html} ${anchorSpan(id)}` : html;
}

const oneLineFormula = /^\s*\$\$\s([\s\S]+?)\s\$\$(?:\s+\^(b-[A-Za-z0-9_-]+))?\s*$/;
const fenceAnchor = /\^(b-[A-Za-z0-9_-]+)/;

export function extractMathBlocks(text: string): ExtractedMath {
  const lines = text.replace(/\r\n/g, "\n").replace(/\r/g, "\n").split("\n");
  const inCode = codeLines(lines);
  const formulas: string[] = [];
  const out: string[] = [];
  const placeholder = (html: string) => {
    out.push(mathPlaceholder(formulas.length));
    formulas.push(html);
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (inCode[i]) {
      out.push(line);
      continue;
    }
    // A formula without an anchor of its own takes the anchor line under it.
    const anchorBelow = (last: number, own: string | undefined) => {
      const below = own === undefined && last + 1 < lines.length ? loneAnchorId(lines[last + 1]) : undefined;
      return below === undefined ? { anchor: own, last } : { anchor: below, last: last + 1 };
    };
    const single = oneLineFormula.exec(line);
    if (single && !isMathFenceLine(line)) {
      const { anchor, last } = anchorBelow(i, single[2]);
      placeholder(renderFormulaBlock(single[1], anchor));
      i = last;
      continue;
    }
    if (isMathFenceLine(line)) {
      let close = i + 1;
      while (close < lines.length && (inCode[close] || !isMathFenceLine(lines[close]))) close++;
      if (close < lines.length) {
        const own = fenceAnchor.exec(lines[close])?.[1] ?? fenceAnchor.exec(line)?.[1];
        const { anchor, last } = anchorBelow(close, own);
        placeholder(renderFormulaBlock(lines.slice(i + 1, close).join("\n"), anchor));
        i = last;
        continue;
      }
    }
    out.push(line);
  }
  return { text: out.join("\n"), formulas };
}
