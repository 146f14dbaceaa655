// Inline Markdown to the editor's inline content and back: code spans,
// inline formulas, bold, italic, strike and links; everything else is text.
import type { InlineContent, InlineItem, TextRun } from "./blockTypes";
import { parseMarkdownLink } from "./lineReaders";

// An underscore inside a word marks nothing (":man_dancing:").
const underscoreOpen = "(?<![\\p{L}\\p{N}_])";
const underscoreClose = "(?![\\p{L}\\p{N}_])";

const inlineForm = new RegExp(
  [
    "(`[^`\\n]+`)", // 1 code span
    "(\\$(?![\\s$\\d])(?:\\\\.|[^\\\\$\\n])+?\\$)", // 2 inline formula
    `(\\*\\*[^*\\n]+\\*\\*|${underscoreOpen}__[^_\\n]+__${underscoreClose})`, // 3 bold
    "(~~[^~\\n]+~~)", // 4 strike
    `(\\*[^*\\n]+\\*|${underscoreOpen}_[^_\\n]+_${underscoreClose})`, // 5 italic
    "(\\[(?:\\\\.|[^\\]\\\\\\n])+\\]\\((?:\\\\.|[^\\\\()\\n]|\\([^()\\n]*\\))*\\))", // 6 link
    // 7 a web address, bare or in angle brackets: text, its marks none of ours
    "(<[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*>|(?<![\\p{L}\\p{N}])(?:https?:\\/\\/|www\\.)[^\\s<>]+)",
  ].join("|"),
  "gu",
);

function textRun(text: string, style?: "bold" | "italic" | "strike" | "code"): TextRun {
  return style ? { type: "text", text, styles: { [style]: true } } : { type: "text", text };
}

export function parseInlineMarkdown(text: string): InlineContent {
  if (text === "") return "";
  const items: InlineItem[] = [];
  let plain = "";
  const flush = () => {
    if (plain !== "") items.push(textRun(plain));
    plain = "";
  };
  let last = 0;
  inlineForm.lastIndex = 0;
  for (let found = inlineForm.exec(text); found; found = inlineForm.exec(text)) {
    const at = found.index;
    const match = found[0];
    plain += text.slice(last, at);
    last = at + match.length;
    if (at > 0 && text[at - 1] === "\\") {
      // An escaped mark stays text; scanning resumes just after it.
      plain += match[0];
      last = at + 1;
      inlineForm.lastIndex = last;
      continue;
    }
    if (found[1]) {
      flush();
      items.push(textRun(match.slice(1, -1), "code"));
    } else if (found[2]) {
      const latex = match.slice(1, -1);
      if (latex.trim() !== latex || latex === "") {
        plain += match;
      } else {
        flush();
        items.push({ type: "wikiInlineMath", props: { latex } });
      }
    } else if (found[3]) {
      flush();
      items.push(textRun(match.slice(2, -2), "bold"));
    } else if (found[4]) {
      flush();
      items.push(textRun(match.slice(2, -2), "strike"));
    } else if (found[5]) {
      flush();
      items.push(textRun(match.slice(1, -1), "italic"));
    } else if (found[7]) {
      plain += match;
    } else {
      const link = parseMarkdownLink(match, false);
      if (!link) {
        plain += match;
      } else {
        flush();
        items.push({ type: "link", href: link.destination, content: link.label });
      }
    }
  }
  plain += text.slice(last);
  flush();
  if (items.length === 1 && items[0].type === "text" && isUnstyled(items[0])) return items[0].text;
  return items;
}

function isUnstyled(run: TextRun): boolean {
  return !run.href && !run.url && !Object.values(run.styles ?? {}).some(Boolean);
}

function escapeLabel(label: string): string {
  return label.replace(/\\/g, "\\\\").replace(/\]/g, "\\]");
}

function escapeDestination(destination: string): string {
  return destination.replace(/\\/g, "/").replace(/\)/g, "\\)");
}

export function markdownLink(label: string, destination: string): string {
  return `[${escapeLabel(label)}](${escapeDestination(destination)})`;
}

/** Escapes each "$" that is not already escaped, so a formula written twice keeps one backslash. */
export function escapeFormulaDollars(latex: string): string {
  let out = "";
  for (let i = 0; i < latex.length; i++) {
    if (latex[i] === "\\" && i + 1 < latex.length) {
      out += latex[i] + latex[i + 1];
      i++;
    } else {
      out += latex[i] === "$" ? "\\$" : latex[i];
    }
  }
  return out;
}

function labelText(content: string | TextRun[]): string {
  return typeof content === "string" ? content : content.map((run) => run.text).join("");
}

/**
 * No mark or link spans a line break: the editor may hand one over at the
 * edge of a styled run or a link label, and it is written outside. Nor
 * does one span a blank line: a block with a note ends its note with one,
 * and the editor may carry a style across it, as in two code spans either
 * side of it read back as one. Each side is marked on its own.
 */
function outsideMarks(text: string, mark: (inner: string) => string): string {
  return text
    .split(/(\n{2,})/)
    .map((piece, k) => {
      if (k % 2 === 1) return piece;
      const [, before, inner, after] = /^(\n*)([\s\S]*?)(\n*)$/.exec(piece)!;
      return inner === "" ? before + after : before + mark(inner) + after;
    })
    .join("");
}

function runToMarkdown(run: TextRun): string {
  const styles = run.styles ?? {};
  return outsideMarks(run.text, (inner) => {
    let text = inner;
    if (styles.code) text = "`" + text + "`";
    if (styles.bold) text = "**" + text + "**";
    if (styles.italic) text = "*" + text + "*";
    if (styles.strike) text = "~~" + text + "~~";
    const address = run.href ?? run.url;
    return address ? markdownLink(text, address) : text;
  });
}

const bareAddress = /^(?:https?:\/\/|www\.)[^\s<>()[\]]+$/;

/** A no-break space the browser put in for a typed space is a space. */
const typedSpaces = (text: string) => text.replace(/\u00A0/g, " ");

export function inlineToMarkdown(content: InlineContent | undefined): string {
  if (content === undefined) return "";
  if (typeof content === "string") return typedSpaces(content);
  return typedSpaces(writeItems(content));
}

function writeItems(content: InlineItem[]): string {
  return content
    .map((item) => {
      if (item.type === "link") {
        const label = labelText(item.content);
        // The editor makes a link of an address typed or pasted as text: it stays text.
        if (item.href && label === item.href && bareAddress.test(label)) return label;
        return item.href ? outsideMarks(label, (inner) => markdownLink(inner, item.href)) : label;
      }
      if (item.type === "wikiInlineMath") {
        const latex = item.props?.latex ?? "";
        return latex === "" ? "" : "$" + escapeFormulaDollars(latex) + "$";
      }
      return runToMarkdown(item);
    })
    .join("");
}

export function inlineToPlainText(content: InlineContent | undefined): string {
  if (content === undefined) return "";
  if (typeof content === "string") return content;
  return content
    .map((item) => {
      if (item.type === "link") return labelText(item.content);
      if (item.type === "wikiInlineMath") return "$" + (item.props?.latex ?? "") + "$";
      return item.text;
    })
    .join("");
}
