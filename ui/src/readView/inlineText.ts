// The wiki's inline constructs inside one text: formulas, anchors, block
// references, embeds and page links. Everything comes out escaped exactly
// once; generated markup is stashed behind private-use tokens so that a later
// rule never reads inside an earlier rule's output.
import { escapeHtml } from "../dialect/html";
import { renderMath } from "../dialect/math";

const TOKEN = /\uE000(\d+)\uE001/g;

interface Stash {
  html: string[];
  /** The escaped page text each token stands for, for attribute values. */
  text: string[];
}

function stash(store: Stash, html: string, text: string): string {
  store.html.push(html);
  store.text.push(text);
  return `\uE000${store.html.length - 1}\uE001`;
}

function asText(store: Stash, value: string): string {
  return value.replace(TOKEN, (_, n: string) => store.text[Number(n)]);
}

function expand(store: Stash, value: string): string {
  let out = value;
  while (out.includes("\uE000")) out = out.replace(TOKEN, (_, n: string) => store.html[Number(n)]);
  return out;
}

function unescapeHtml(text: string): string {
  return text
    .replace(/&#39;/g, "'")
    .replace(/&quot;/g, '"')
    .replace(/&gt;/g, ">")
    .replace(/&lt;/g, "<")
    .replace(/&amp;/g, "&");
}

export function anchorSpan(id: string): string {
  const safe = escapeHtml(id);
  return `<span class="wiki-anchor" data-block-id="${safe}">^${safe}</span>`;
}

const imageExtension = /\.(png|jpe?g|gif|webp|svg|bmp|avif)$/i;

export function isImagePath(target: string): boolean {
  return imageExtension.test(target.split(/[?#]/)[0]);
}

function imageAlt(target: string): string {
  const name = target.split(/[/\\]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  const stem = dot >= 0 ? name.slice(0, dot) : name;
  return stem !== "" ? stem : "image";
}

export function renderInlineText(text: string): string {
  const store: Stash = { html: [], text: [] };
  // The token marks never come from the page, so a page cannot forge one.
  let out = escapeHtml(text.replace(/[\uE000\uE001]/g, "\uFFFD"));
  out = out.replace(/\$\$([\s\S]+?)\$\$/g, (match, source: string) =>
    stash(store, `<div class="wiki-math">${renderMath(unescapeHtml(source), true)}</div>`, match),
  );
  out = out.replace(/(^|[^\\])\$([^\s$\d](?:\\.|[^\\$\n])*?)\$/g, (match, before: string, source: string) => {
    if (/\s$/.test(source)) return match;
    const html = `<span class="wiki-inline-math">${renderMath(unescapeHtml(source), false)}</span>`;
    return before + stash(store, html, match.slice(before.length));
  });
  out = out.replace(/\^(b-[A-Za-z0-9_-]+)/g, (match, id: string) => stash(store, anchorSpan(id), match));
  out = out.replace(/\(\((b-[A-Za-z0-9_-]+)\)\)/g, (match, id: string) =>
    stash(store, `<span class="wiki-block-ref" data-block-id="${id}">${match}</span>`, match),
  );
  out = out.replace(/!\[\[([^[\]\r\n]+)\]\]/g, (match, raw: string) => {
    const target = asText(store, raw).trim();
    if (isImagePath(unescapeHtml(target))) {
      const alt = escapeHtml(imageAlt(unescapeHtml(target)));
      return stash(store, `<img src="${target}" alt="${alt}">`, match);
    }
    const open = stash(store, `<span class="wiki-embed" data-target="${target}">`, "");
    return `${open}!${match.slice(1)}${stash(store, "</span>", "")}`;
  });
  out = out.replace(/\[\[([^[\]\r\n]+)\]\]/g, (match, raw: string) => {
    const target = asText(store, raw);
    return `<span class="wiki-page-link" data-target="${target}">${match}</span>`;
  });
  return expand(store, out);
}

/** Lines of text, each through the inline rule, joined by line breaks. */
export function renderTextLines(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map(renderInlineText)
    .join("<br>");
}
