import DOMPurify from "dompurify";

const extraTags = [
  "span", "div", "img", "math", "semantics", "annotation", "mrow", "mi", "mn", "mo", "msup", "msub",
  "msubsup", "mfrac", "msqrt", "mroot", "mtext", "ms", "mtable", "mtr", "mtd", "munder", "mover",
  "munderover", "mpadded", "mspace", "menclose", "none",
];

const extraAttributes = [
  "class", "src", "alt", "title", "data-block-id", "data-target", "xmlns", "encoding", "aria-hidden",
  "checked", "disabled", "type", "mathvariant", "stretchy", "fence", "separator", "accent", "accentunder",
  "rowspan", "columnspan", "columnalign", "scriptlevel",
];

/** The sanitised HTML as a detached element, so later passes edit attributes, never markup text. */
export function sanitizeReadHtml(html: string): HTMLElement {
  return DOMPurify.sanitize(html, { ADD_TAGS: extraTags, ADD_ATTR: extraAttributes, RETURN_DOM: true }) as HTMLElement;
}
