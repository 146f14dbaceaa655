import katex from "katex";
import { escapeHtml } from "./html";

/**
 * A formula as HTML. A source KaTeX cannot parse comes back as KaTeX's own
 * error markup; only a failure of the renderer itself gives the fallback
 * span. Never throws.
 */
export function renderMath(source: string, displayMode: boolean): string {
  const formula = source.trim();
  if (formula === "") return "";
  try {
    return katex.renderToString(formula, {
      displayMode,
      throwOnError: false,
      strict: "ignore",
      trust: false,
      output: "html",
    });
  } catch {
    const fallback = displayMode ? "wiki-math-fallback" : "wiki-inline-math-fallback";
    return `<span class="${fallback}">${escapeHtml(formula)}</span>`;
  }
}
