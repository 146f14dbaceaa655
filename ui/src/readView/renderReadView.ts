// A page as the read view's HTML: the wiki's constructs made visible and
// clickable, sanitised as a whole. Never fails; the panel always gets HTML.
import { escapeHtml } from "../dialect/html";
import { stripFrontMatter } from "../dialect/frontMatter";
import { resolveMediaPath } from "../dialect/lineReaders";
import { parseMarkdown } from "../dialect/processor";
import { extractMathBlocks, mathPlaceholder, prepareTablesForReading } from "./prepareText";
import { renderNode } from "./renderNode";
import { sanitizeReadHtml } from "./sanitize";

export type MapMediaUrl = (path: string) => string;

function insertFormulas(html: string, formulas: readonly string[]): string {
  let out = html;
  formulas.forEach((formula, n) => {
    const placeholder = mathPlaceholder(n);
    // split/join, not replace: a "$" in KaTeX output must not read as a pattern.
    out = out.split(`<p>${placeholder}</p>`).join(formula);
    out = out.split(placeholder).join(formula);
  });
  return out;
}

export function renderReadView(
  pageText: string,
  wikiRoot = "",
  pagePath?: string,
  mapMediaUrl: MapMediaUrl = (path) => path,
): string {
  try {
    const { text, formulas } = extractMathBlocks(prepareTablesForReading(stripFrontMatter(pageText)));
    const html = insertFormulas(renderNode(parseMarkdown(text)), formulas);
    const body = sanitizeReadHtml(html);
    for (const image of Array.from(body.querySelectorAll("img"))) {
      const src = image.getAttribute("src");
      if (src) image.setAttribute("src", mapMediaUrl(resolveMediaPath(wikiRoot, pagePath, src)));
    }
    return body.innerHTML;
  } catch {
    return `<pre>${escapeHtml(pageText)}</pre>`;
  }
}
