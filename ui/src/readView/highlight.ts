import hljs from "highlight.js";
import { escapeHtml } from "../dialect/html";

/** Highlighted code as HTML: the named language, else automatic detection, else the escaped code. */
export function highlightCode(code: string, language: string): string {
  const name = language.trim().toLowerCase();
  try {
    if (name !== "" && hljs.getLanguage(name)) return hljs.highlight(code, { language: name, ignoreIllegals: true }).value;
    return hljs.highlightAuto(code).value;
  } catch {
    return escapeHtml(code);
  }
}
