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

const config = { ADD_TAGS: extraTags, ADD_ATTR: extraAttributes };

/** The sanitised HTML as a detached element, so later passes edit attributes, never markup text. */
export function sanitizeReadHtml(html: string): HTMLElement {
  return DOMPurify.sanitize(html, { ...config, RETURN_DOM: true }) as HTMLElement;
}

const tagVerdicts = new Map<string, boolean>();

function keeps(dirty: string | Node, name: string): boolean {
  const kept = DOMPurify.sanitize(dirty, { ...config, RETURN_DOM: true }) as HTMLElement;
  return [...kept.querySelectorAll("*")].some((element) => element.localName.toLowerCase() === name);
}

/**
 * Whether a tag of this name is markup: one the sanitiser keeps, in HTML or
 * inside a drawing or a formula, or one of HTML's own elements, which it
 * removes (a script). Any other name is text that happens to stand in angle
 * brackets. An HTML element is built by name, not parsed, so that a cell or
 * row counts alone, outside the table the parser would want around it.
 */
export function isMarkupTag(name: string): boolean {
  const key = name.toLowerCase();
  let markup = tagVerdicts.get(key);
  if (markup === undefined) {
    const element = document.createElement(key);
    const holder = document.createElement("div");
    holder.appendChild(element);
    // A name with a dash is a custom element's, which HTML does not define.
    const ofHtml = !(element instanceof HTMLUnknownElement) && !key.includes("-");
    markup =
      ofHtml ||
      keeps(holder, key) ||
      keeps(`<svg><${key}></${key}></svg>`, key) ||
      keeps(`<math><${key}></${key}></math>`, key);
    tagVerdicts.set(key, markup);
  }
  return markup;
}
