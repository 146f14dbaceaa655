// Page Markdown to editor blocks. Lossy where the editor has no counterpart,
// so the text each block was loaded from, at any depth, is kept in the source
// map and written back while the block stays unchanged.
import type { Content, Heading, ListItem, Nodes, Paragraph, Table } from "mdast";
import { splitTrailingAnchor, loneAnchorId } from "./anchors";
import { blockAnchorLines } from "./anchorLines";
import type { EditorBlock, SourceMap, TableCell } from "./blockTypes";
import { fnv1a32 } from "./fnv";
import { splitFrontMatter } from "./frontMatter";
import { parseInlineMarkdown } from "./inline";
import {
  isWebOrFragmentAddress,
  parseAttachmentLink,
  parseCallout,
  parseImageLine,
  parsePropertyLine,
  parseProvenanceLines,
  readDisplayFormula,
  resolveMediaPath,
  type Provenance,
} from "./lineReaders";
import { plainText } from "./mdastText";
import { parseMarkdown, writeMarkdown } from "./processor";
import { ownMarkdown } from "./fromBlocks";
import { bodyLines, lineEnd, offsetMapper, recordPieces, type BodyLines, type Span } from "./sourcePieces";
import { runSteps, type Steps } from "./steps";
import { normalizeTableLines } from "./tables";

export type ResolveImageUrl = (absolutePath: string) => string;

interface Reading {
  text: string;
  wikiRoot: string;
  pageId: string | undefined;
  resolveImageUrl: ResolveImageUrl | undefined;
  /** Each block's own text in the body. */
  spans: Map<EditorBlock, Span>;
  /** A parsed text's offset in the body. */
  locate: (offset: number, end: boolean) => number;
}

/** Gives `block` the body span of parsed offsets `start` to `end`. */
function place(reading: Reading, block: EditorBlock, start: number | undefined, end: number | undefined): EditorBlock {
  if (start !== undefined && end !== undefined) {
    reading.spans.set(block, [reading.locate(start, false), reading.locate(end, true)]);
  }
  return block;
}

export interface ParsedPage {
  blocks: EditorBlock[];
  sourceById: SourceMap;
}

function sourceText(reading: Reading, node: Nodes): string {
  const start = node.position?.start.offset;
  const end = node.position?.end.offset;
  if (start === undefined || end === undefined) return writeMarkdown(node).trimEnd();
  return reading.text.slice(start, end);
}

/** The text of a node's inline children as written in the page. */
function inlineSource(reading: Reading, children: readonly Nodes[]): string {
  if (children.length === 0) return "";
  const start = children[0].position?.start.offset;
  const end = children[children.length - 1].position?.end.offset;
  if (start === undefined || end === undefined) {
    return writeMarkdown({ type: "paragraph", children: children as Paragraph["children"] }).trim();
  }
  return reading.text.slice(start, end);
}

function rawBlock(text: string, id: string | undefined): EditorBlock {
  const raw = text.trimEnd();
  return { id: id ?? "raw-" + fnv1a32(raw).toString(36), type: "wikiRawMarkdown", props: { raw }, children: [] };
}

function provenanceBlock(record: Provenance, note: string, id: string | undefined): EditorBlock {
  const { note: _note, ...props } = record;
  return { id, type: "wikiProvenance", props, content: parseInlineMarkdown(note), children: [] };
}

function lastSegment(path: string): string {
  return path.split(/[/\\]/).filter((segment) => segment !== "").pop() ?? "";
}

/** Whether a paragraph's inlines are one node of `type` plus, at most, an anchor. */
function loneInline(paragraph: Paragraph, type: "image" | "link"): Nodes | undefined {
  const [first, ...rest] = paragraph.children;
  if (!first || first.type !== type) return undefined;
  const after = rest.map(plainText).join("");
  return after.trim() === "" || loneAnchorId(after) !== undefined ? first : undefined;
}

function convertParagraph(reading: Reading, node: Paragraph, text: string, id: string | undefined): EditorBlock {
  const image = loneInline(node, "image");
  if (image && image.type === "image") {
    const absolute = resolveMediaPath(reading.wikiRoot, reading.pageId, image.url);
    const url = reading.resolveImageUrl ? reading.resolveImageUrl(absolute) : absolute;
    return {
      id,
      type: "image",
      props: { url, caption: image.alt ?? "", name: image.url, showPreview: true },
      children: [],
    };
  }
  if (/^\s*</.test(text)) return rawBlock(sourceText(reading, node), id);
  const formula = readDisplayFormula(text);
  if (formula) return { id: id ?? formula.anchor, type: "wikiFormula", content: formula.formula, children: [] };
  const provenance = parseProvenanceLines(text);
  if (provenance) return provenanceBlock(provenance, provenance.note, id);
  const property = parsePropertyLine(text);
  if (property) {
    return { id, type: "wikiProperty", props: { key: property.key }, content: parseInlineMarkdown(property.value), children: [] };
  }
  const link = loneInline(node, "link");
  if (link && link.type === "link" && !isWebOrFragmentAddress(link.url)) {
    const name = plainText(link) || lastSegment(link.url) || "attachment";
    return { id, type: "wikiAttachment", props: { name, path: link.url }, children: [] };
  }
  const attachment = parseAttachmentLink(text);
  if (attachment) return { id, type: "wikiAttachment", props: attachment, children: [] };
  return { id, type: "paragraph", content: parseInlineMarkdown(text), children: [] };
}

function convertHeading(reading: Reading, node: Heading, id: string | undefined): EditorBlock {
  const own = splitTrailingAnchor(inlineSource(reading, node.children));
  const level = Math.min(3, Math.max(1, node.depth));
  return { id: own.id ?? id, type: "heading", props: { level }, content: parseInlineMarkdown(own.text), children: [] };
}

const metaAnchor = /^\^(b-[A-Za-z0-9_-]+)$/;

function convertCode(node: Nodes & { type: "code" }, id: string | undefined): EditorBlock {
  const closing = (node.data as { closingAnchor?: string } | undefined)?.closingAnchor;
  const anchor = closing ?? metaAnchor.exec((node.meta ?? "").trim())?.[1];
  const formula = readDisplayFormula(node.value);
  if ((node.lang ?? "").toLowerCase() === "math" || formula) {
    const content = formula && (node.lang ?? "").toLowerCase() !== "math" ? formula.formula : node.value;
    return { id: id ?? anchor, type: "wikiFormula", content, children: [] };
  }
  return { id: id ?? anchor, type: "codeBlock", props: { language: node.lang || "text" }, content: node.value, children: [] };
}

function quoteText(source: string): string {
  return source
    .split("\n")
    .map((line) => line.replace(/^ {0,3}> ?/, ""))
    .join("\n");
}

function convertQuote(reading: Reading, node: Nodes, id: string | undefined): EditorBlock {
  const inner = splitTrailingAnchor(quoteText(sourceText(reading, node)).trimEnd());
  const blockId = inner.id ?? id;
  const callout = parseCallout(inner.text);
  if (callout) {
    return { id: blockId, type: "wikiCallout", props: { kind: callout.kind }, content: parseInlineMarkdown(callout.value), children: [] };
  }
  return { id: blockId, type: "quote", content: parseInlineMarkdown(inner.text.trimEnd()), children: [] };
}

/**
 * Whether a list item's first node is the item's text: a paragraph, or a
 * heading (written as it is, since an item holds no heading). An image is
 * a block of its own below the item's empty text, so it shows as an image.
 */
function isItemText(node: Nodes | undefined): node is Paragraph | Heading {
  if (node?.type === "heading") return true;
  return node?.type === "paragraph" && loneInline(node, "image") === undefined;
}

function convertListItem(reading: Reading, item: ListItem, ordered: boolean): EditorBlock {
  const [first, ...others] = item.children;
  let text = "";
  let id: string | undefined;
  let rest: Nodes[] = item.children;
  // The item's own text ends where its first child starts.
  let ownEnd = first === undefined ? item.position?.end.offset : first.position?.start.offset;
  if (isItemText(first)) {
    const split = splitTrailingAnchor(sourceText(reading, first));
    text = split.text;
    id = split.id;
    rest = others;
    ownEnd = first.position?.end.offset;
  }
  const content = parseInlineMarkdown(text.replace(/^\[[ xX]\] /, ""));
  const children = rest.flatMap((child) => convertNode(reading, child));
  // Code that opens on the item's marker line leaves the item no line of its
  // own: once the code has its anchor (in its fence), the anchor line right
  // below it is the item's, as the engine reads it.
  if (first?.type === "code" && first.position?.start.line === item.position?.start.line) {
    const [code, below] = children;
    const lone = others[0]?.type === "paragraph" ? loneAnchorId(sourceText(reading, others[0])) : undefined;
    if (code?.id !== undefined && lone !== undefined && below?.id === lone) {
      id = lone;
      children.splice(1, 1);
    }
  }
  const block: EditorBlock =
    typeof item.checked === "boolean"
      ? { id, type: "checkListItem", props: { checked: item.checked }, content, children }
      : { id, type: ordered ? "numberedListItem" : "bulletListItem", content, children };
  return place(reading, block, item.position?.start.offset, ownEnd);
}

function tableCell(content: ReturnType<typeof parseInlineMarkdown>, alignment: string | null | undefined): TableCell {
  return {
    type: "tableCell",
    content,
    props: { colspan: 1, rowspan: 1, textColor: "default", backgroundColor: "default", textAlignment: alignment ?? "left" },
  };
}

function convertTable(reading: Reading, node: Table, id: string | undefined): EditorBlock {
  let tableId = id;
  const rows = node.children.map((row) => row.children.map((cell) => inlineSource(reading, cell.children) || plainText(cell)));
  const lastRow = rows[rows.length - 1];
  if (lastRow && lastRow.length > 0) {
    const last = lastRow[lastRow.length - 1];
    const lone = loneAnchorId(last);
    if (lone !== undefined) {
      lastRow.pop();
      // The editor cannot hold a row without cells.
      if (lastRow.length === 0) rows.pop();
      tableId ??= lone;
    } else {
      const split = splitTrailingAnchor(last);
      if (split.id !== undefined) {
        lastRow[lastRow.length - 1] = split.text;
        tableId ??= split.id;
      }
    }
  }
  return {
    id: tableId,
    type: "table",
    content: {
      type: "tableContent",
      rows: rows.map((cells) => ({
        cells: cells.map((cell, column) => tableCell(parseInlineMarkdown(cell), node.align?.[column])),
      })),
    },
    children: [],
  };
}

/**
 * A paragraph of several property lines as one block a property, each with
 * its own line (a line that is no property runs on the value above it);
 * null for any other paragraph.
 */
function propertyBlocks(reading: Reading, node: Paragraph, text: string): EditorBlock[] | null {
  const start = node.position?.start.offset;
  if (start === undefined || parseProvenanceLines(text) !== null) return null;
  const lines = sourceText(reading, node).split("\n");
  if (lines.length < 2 || parsePropertyLine(lines[0]) === null) return null;
  const groups: [number, number][] = [];
  let offset = start;
  for (const line of lines) {
    if (parsePropertyLine(line) !== null) groups.push([offset, offset + line.length]);
    else groups[groups.length - 1][1] = offset + line.length;
    offset += line.length + 1;
  }
  if (groups.length < 2) return null;
  return groups.map(([from, to]) => {
    const own = splitTrailingAnchor(reading.text.slice(from, to));
    const property = parsePropertyLine(own.text)!;
    const block: EditorBlock = {
      id: own.id,
      type: "wikiProperty",
      props: { key: property.key },
      content: parseInlineMarkdown(property.value),
      children: [],
    };
    return place(reading, block, from, to);
  });
}

function convertOne(reading: Reading, node: Nodes, s: { text: string; id: string | undefined }): EditorBlock {
  switch (node.type) {
    case "heading":
      return convertHeading(reading, node, s.id);
    case "code":
      return convertCode(node, s.id);
    case "table":
      return convertTable(reading, node, s.id);
    case "blockquote":
      return convertQuote(reading, node, s.id);
    case "paragraph":
      return convertParagraph(reading, node, s.text, s.id);
    default:
      return rawBlock(sourceText(reading, node), s.id);
  }
}

/** One node of the page as editor blocks: a list gives one per item, a paragraph of properties one per property. */
export function convertNode(reading: Reading, node: Nodes): EditorBlock[] {
  if (node.type === "list") return node.children.map((item) => convertListItem(reading, item, !!node.ordered));
  const s = splitTrailingAnchor(sourceText(reading, node));
  const properties = node.type === "paragraph" ? propertyBlocks(reading, node, s.text) : null;
  if (properties !== null) return properties;
  return [place(reading, convertOne(reading, node, s), node.position?.start.offset, node.position?.end.offset)];
}

/** A node the conversion fails on is kept as raw Markdown, so a save writes it back as it was. */
function convertOrKeep(reading: Reading, node: Nodes): EditorBlock[] {
  try {
    return convertNode(reading, node);
  } catch {
    const block = rawBlock(sourceText(reading, node), undefined);
    return [place(reading, block, node.position?.start.offset, node.position?.end.offset)];
  }
}

/** Paragraphs that stay apart from a provenance block before them. */
function isSpecialParagraph(text: string): boolean {
  return (
    readDisplayFormula(text) !== null ||
    parseProvenanceLines(text) !== null ||
    parsePropertyLine(text) !== null ||
    parseAttachmentLink(text) !== null ||
    parseImageLine(text) !== null ||
    /^\s*</.test(text)
  );
}

/**
 * Editor ids must be unique, yet a page may carry one anchor twice and raw
 * blocks may repeat. A repeat gets an id of its own that never reads as an
 * anchor; the page's anchor is kept for the writer. Gives new id -> anchor.
 */
function makeIdsUnique(blocks: EditorBlock[]): Map<string, string | undefined> {
  const seen = new Set<string>();
  const renamed = new Map<string, string | undefined>();
  const visit = (block: EditorBlock) => {
    if (block.id) {
      if (seen.has(block.id)) {
        const original = block.id;
        let n = 2;
        while (seen.has(`dup${n}-${original}`)) n++;
        block.id = `dup${n}-${original}`;
        renamed.set(block.id, original.startsWith("b-") ? original : undefined);
      }
      seen.add(block.id);
    }
    block.children?.forEach(visit);
  };
  blocks.forEach(visit);
  return renamed;
}

/** The deepest last block of a block's tree: where an anchor line below it belongs. */
function lastDescendant(block: EditorBlock): EditorBlock {
  const children = block.children ?? [];
  return children.length > 0 ? lastDescendant(children[children.length - 1]) : block;
}

interface ReadBlocks {
  blocks: EditorBlock[];
  spans: Map<EditorBlock, Span>;
  /** Anchor lines that no block ended right above (a list running on past them). */
  strayAnchorLines: number[];
}

/** The parser's top-level nodes of a text, in steps. */
export type ParseNodes = (text: string) => Steps<Content[]>;

/** The whole text in one step. */
function* parseWhole(text: string): Steps<Content[]> {
  return parseMarkdown(text).children as Content[];
}

interface Normalised {
  body: BodyLines;
  /** The body's lines with tables rewritten. */
  lines: readonly string[];
  /** For each of `lines`, the body lines it was made from. */
  origin: readonly [number, number][];
}

/**
 * Reads the page's nodes with the anchor lines taken out, so that the parser
 * never takes one for a table row or code, and gives each to the block that
 * ends on the line above it.
 */
function* readBlocks(
  page: Omit<Reading, "text" | "spans" | "locate">,
  normalised: Normalised,
  anchorLines: Map<number, string>,
  parse: ParseNodes,
): Steps<ReadBlocks> {
  const { body, lines, origin } = normalised;
  // The normalised index of each line the parser sees. An anchor line
  // between two indented code blocks stays: without it the parser would
  // read the two as one.
  const indented = (line: string | undefined) => line !== undefined && /^( {4}|\t)/.test(line);
  const splitsCode = (i: number) => {
    let next = i + 1;
    while (next < lines.length && lines[next].trim() === "") next++;
    return next > i + 1 && indented(lines[i - 1]) && indented(lines[next]);
  };
  const kept = lines.map((_, i) => i).filter((i) => !anchorLines.has(i) || splitsCode(i));
  const text = kept.map((i) => lines[i]).join("\n");
  const spans = new Map<EditorBlock, Span>();
  const reading: Reading = { ...page, text, spans, locate: offsetMapper(body, text, kept, origin) };
  const nodes = yield* parse(reading.text);
  const blocks: EditorBlock[] = [];
  const taken = new Set<number>();
  const push = (block: EditorBlock, end: Nodes) => {
    blocks.push(block);
    // Positions count lines from 1: the node's last line is kept[line - 1].
    const endLine = end.position?.end.line;
    const below = endLine === undefined ? undefined : kept[endLine - 1] + 1;
    const id = below === undefined ? undefined : anchorLines.get(below);
    if (below === undefined || id === undefined) return;
    taken.add(below);
    const line = origin[below][0];
    const owner = lastDescendant(block);
    const span = spans.get(owner);
    if (owner.id === undefined && span !== undefined) {
      owner.id = id;
      span[1] = lineEnd(body, line);
    } else {
      // The block above has an anchor already: this one stands alone.
      const alone: EditorBlock = { id, type: "paragraph", content: "", children: [] };
      spans.set(alone, [body.starts[line], lineEnd(body, line)]);
      blocks.push(alone);
    }
  };
  for (let i = 0; i < nodes.length; i++, yield) {
    const node = nodes[i];
    const startLine = node.position === undefined ? undefined : kept[node.position.start.line - 1];
    const keptAnchor = startLine === undefined ? undefined : anchorLines.get(startLine);
    // An anchor line left in the text belongs to the block above, which
    // took it as the line below its end.
    if (node.type === "paragraph" && keptAnchor !== undefined && taken.has(startLine!)) continue;
    if (node.type === "paragraph") {
      const first = splitTrailingAnchor(sourceText(reading, node));
      const record = parseProvenanceLines(first.text);
      if (record) {
        let note = record.note;
        let id = first.id;
        let end = node;
        // An anchor closes the block: the paragraphs after it are blocks of their own.
        while (id === undefined && i + 1 < nodes.length && nodes[i + 1].type === "paragraph") {
          const next = splitTrailingAnchor(sourceText(reading, nodes[i + 1]));
          if (isSpecialParagraph(next.text)) break;
          note = note === "" ? next.text : `${note}\n\n${next.text}`;
          if (next.id !== undefined) id = next.id;
          end = nodes[++i] as Paragraph;
        }
        const block = provenanceBlock(record, note, id);
        push(place(reading, block, node.position?.start.offset, end.position?.end.offset), end);
        continue;
      }
    }
    const converted = convertOrKeep(reading, node);
    if (node.type === "list") converted.forEach((block, k) => push(block, node.children[k]));
    else converted.forEach((block) => push(block, node));
  }
  const strayAnchorLines = [...anchorLines.keys()].filter((line) => !taken.has(line));
  return { blocks, spans, strayAnchorLines };
}

export function parseWikiMarkdown(
  text: string,
  wikiRoot = "",
  pageId?: string,
  resolveImageUrl?: ResolveImageUrl,
): ParsedPage {
  const { blocks, sourceById } = runSteps(readWikiMarkdown(parseWhole, text, wikiRoot, pageId, resolveImageUrl));
  return { blocks, sourceById };
}

export interface LoadedPage extends ParsedPage {
  /** What `serializeWikiBlocks` gives for the blocks: the page's body as it would be saved unchanged. */
  baseline: string;
}

/** Every block of a tree, parents before their children. */
function inDocumentOrder(blocks: readonly EditorBlock[]): EditorBlock[] {
  return blocks.flatMap((block) => [block, ...inDocumentOrder(block.children ?? [])]);
}

/**
 * What `parseWikiMarkdown` gives, in steps, with the text parsed by `parse`,
 * and the Markdown those blocks give back: the body as the file has it, an
 * unchanged block being written with the text it was read from.
 */
export function* readWikiMarkdown(
  parse: ParseNodes,
  text: string,
  wikiRoot = "",
  pageId?: string,
  resolveImageUrl?: ResolveImageUrl,
): Steps<LoadedPage> {
  const { body: bodyText } = splitFrontMatter(text);
  const body = bodyLines(bodyText);
  const { lines, origin } = normalizeTableLines(bodyText.replace(/\r\n/g, "\n").split("\n"));
  const normalised: Normalised = { body, lines, origin };
  const anchorLines = blockAnchorLines(lines);
  const page = { wikiRoot, pageId, resolveImageUrl };
  let read = yield* readBlocks(page, normalised, anchorLines, parse);
  // An anchor line no block took is read as the page has it, never dropped.
  while (read.strayAnchorLines.length > 0) {
    read.strayAnchorLines.forEach((line) => anchorLines.delete(line));
    read = yield* readBlocks(page, normalised, anchorLines, parse);
  }
  const { blocks, spans } = read;
  // A block without an anchor still gets an id of its own (never one that
  // reads as an anchor), so that it too is written back as loaded.
  inDocumentOrder(blocks).forEach((block, k) => {
    if (!block.id) block.id = `src-${k}`;
  });
  const sourceById: SourceMap = {};
  for (const [id, anchor] of makeIdsUnique(blocks)) sourceById[id] = { raw: "", anchor };
  yield;
  recordPieces(blocks, spans, bodyText, (block) => ownMarkdown(block, sourceById), sourceById);
  if (blocks.length === 0) {
    return { blocks: [{ type: "paragraph", content: "", children: [] }], sourceById, baseline: bodyText };
  }
  return { blocks, sourceById, baseline: bodyText };
}
