// Editor blocks back to page Markdown. A top-level block that is unchanged
// since loading is written with the exact text it was loaded from.
import { splitTrailingAnchor } from "./anchors";
import type { EditorBlock, InlineContent, SourceMap, TableCell, TableContent } from "./blockTypes";
import { inlineToMarkdown, inlineToPlainText, markdownLink } from "./inline";
import { formulaTextAndAnchor } from "./lineReaders";
import { runSteps, type Steps } from "./steps";
import { normalizeMarkdownTables } from "./tables";

function textProp(block: EditorBlock, name: string): string {
  const value = block.props?.[name];
  return typeof value === "string" ? value : "";
}

function inlineOf(block: EditorBlock): InlineContent | undefined {
  const content = block.content;
  if (content === undefined || typeof content === "string" || Array.isArray(content)) return content;
  return undefined;
}

function fileNameWithoutExtension(path: string): string {
  const name = path.split(/[/\\]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function lastSegment(path: string): string {
  return path.split(/[/\\]/).filter((segment) => segment !== "").pop() ?? "";
}

function tableCellMarkdown(cell: TableCell | InlineContent): string {
  const content = typeof cell === "object" && !Array.isArray(cell) ? cell.content : cell;
  return inlineToMarkdown(content).replace(/\|/g, "\\|").replace(/\r?\n/g, "<br>");
}

function tableMarkdown(content: TableContent | undefined, suffix: string): string {
  const rows = (content?.rows ?? []).map((row) => row.cells.map(tableCellMarkdown));
  if (rows.length === 0) return "";
  const columns = Math.max(1, ...rows.map((cells) => cells.length));
  const write = (cells: string[]) => "| " + Array.from({ length: columns }, (_, i) => cells[i] ?? "").join(" | ") + " |";
  const lines = [write(rows[0]), write(Array(columns).fill("---")), ...rows.slice(1).map(write)];
  if (suffix !== "") lines[lines.length - 1] = lines[lines.length - 1].replace(/ \|$/, `${suffix} |`);
  return lines.join("\n");
}

/** A file, audio or video block keeps its file as an attachment link. */
function attachmentMarkdown(path: string, name: string, suffix: string): string {
  const target = path.trim();
  if (target === "") return "";
  const label = (name || lastSegment(target) || "attachment").trim();
  return markdownLink(label, target) + suffix;
}

function ownText(block: EditorBlock, indent: string, anchor: string | undefined, text: string): string {
  const suffix = anchor ? ` ^${anchor}` : "";
  const blank = text.trim() === "";
  switch (block.type) {
    case "heading": {
      if (blank) return "";
      const level = Math.min(6, Math.max(1, Number(block.props?.level) || 1));
      return "#".repeat(level) + " " + text + suffix;
    }
    case "bulletListItem":
    case "toggleListItem":
      return blank ? "" : `${indent}- ${text}${suffix}`;
    case "numberedListItem":
      return blank ? "" : `${indent}1. ${text}${suffix}`;
    case "checkListItem":
      return blank ? "" : `${indent}- ${block.props?.checked ? "[x]" : "[ ]"} ${text}${suffix}`;
    case "codeBlock":
      return "```" + textProp(block, "language") + suffix + "\n" + inlineToPlainText(inlineOf(block)) + "\n```";
    case "table":
      return tableMarkdown(block.content as TableContent | undefined, suffix);
    case "image": {
      const target = textProp(block, "name") || textProp(block, "url");
      if (target === "") return "";
      const caption = textProp(block, "caption") || text || fileNameWithoutExtension(target) || "image";
      return "!" + markdownLink(caption, target) + suffix;
    }
    case "file":
    case "audio":
    case "video":
      return attachmentMarkdown(textProp(block, "url"), textProp(block, "name"), suffix);
    case "divider":
      // Not "---": at the top of a page that would open front matter.
      return "***";
    case "wikiFormula": {
      const own = formulaTextAndAnchor(inlineToPlainText(inlineOf(block)));
      const formulaAnchor = own.anchor ?? anchor;
      return "$$\n" + own.formula + "\n$$" + (formulaAnchor ? ` ^${formulaAnchor}` : "");
    }
    case "wikiProperty":
      return ((textProp(block, "key").trim() || "property") + ":: " + text + suffix).trimEnd();
    case "wikiCallout": {
      const kind = textProp(block, "kind").trim() || "note";
      const [first, ...more] = text.split("\n");
      const lines = [`> [!${kind}]` + (first !== "" ? " " + first : ""), ...more.map((line) => "> " + line)];
      return lines.join("\n") + suffix;
    }
    case "wikiProvenance": {
      const fields: [string, string][] = [
        ["source_doc", "sourceDoc"],
        ["source_locator", "sourceLocator"],
        ["confidence", "confidence"],
        ["model_id", "modelId"],
        ["agent_session_id", "agentSessionId"],
      ];
      const lines = ["source:: " + (textProp(block, "source").trim() || "direct_extract")];
      for (const [key, prop] of fields) {
        const value = textProp(block, prop);
        if (value.trim() !== "") lines.push(`${key}:: ${value}`);
      }
      const extra = textProp(block, "extraProps").trim();
      if (extra !== "") lines.push(extra);
      if (text !== "") lines.push("note:: " + text);
      return lines.join("\n") + suffix;
    }
    case "wikiAttachment":
      return attachmentMarkdown(textProp(block, "path"), textProp(block, "name"), suffix);
    case "wikiRawMarkdown":
      return textProp(block, "raw").trimEnd();
    case "quote":
      return blank ? "" : text.split("\n").map((line) => "> " + line).join("\n") + suffix;
    default:
      return blank ? "" : (text + suffix).trimEnd();
  }
}

/**
 * One block and its children, without the round-trip rule. `sourceById`
 * only supplies the page's anchor for blocks whose editor id had to differ.
 */
export function serializeBlock(block: EditorBlock, depth = 0, sourceById?: SourceMap): string {
  return writeBlock(block, "  ".repeat(depth), sourceById);
}

const listTypes = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);

function writeBlock(block: EditorBlock, indent: string, sourceById: SourceMap | undefined): string {
  // Code, formulas and raw Markdown are verbatim: a caret in them is theirs.
  const verbatim = block.type === "codeBlock" || block.type === "wikiFormula" || block.type === "wikiRawMarkdown";
  const markdown = inlineToMarkdown(inlineOf(block));
  const split = verbatim ? { text: markdown, id: undefined } : splitTrailingAnchor(markdown);
  const kept = block.id ? sourceById?.[block.id]?.anchor : undefined;
  const anchor = split.id ?? kept ?? (block.id?.startsWith("b-") ? block.id : undefined);
  const parts = [ownText(block, indent, anchor, split.text)];
  // A child item nests only when it starts where its parent's text does:
  // three columns in after "1. ", two after "- ".
  const childIndent = indent + (block.type === "numberedListItem" ? "   " : "  ");
  for (const child of block.children ?? []) parts.push(writeBlock(child, childIndent, sourceById));
  return parts.filter((part) => part !== "").join("\n\n");
}

export function serializeTopLevelBlock(block: EditorBlock, depth: number, sourceById: SourceMap): string {
  const fresh = serializeBlock(block, depth, sourceById);
  const record = depth === 0 && block.id ? sourceById[block.id] : undefined;
  if (!record) return fresh;
  const unchanged = fresh.trimEnd() === record.serialized;
  const tableLostRows = block.type === "table" && fresh.trim() === "" && record.raw.trim() !== "";
  if (unchanged || tableLostRows) return record.raw;
  // An edited item keeps the indent the page gave it, or the items written
  // around it as loaded would change their nesting.
  const indent = listTypes.has(block.type) ? (/^ +/.exec(record.raw)?.[0] ?? "") : "";
  return indent === "" ? fresh : fresh.replace(/^(?=.)/gm, indent);
}

export function serializeWikiBlocks(blocks: readonly EditorBlock[], sourceById: SourceMap = {}): string {
  return runSteps(writeWikiBlocks(blocks, sourceById));
}

/**
 * The column an item's text starts at, from the item's text as written;
 * undefined for an item that is only its marker, which the blank line after
 * it ends.
 */
function itemTextColumn(item: string): number | undefined {
  const found = /^( *)([-+*]|\d{1,9}[.)])( *)(.*)/.exec(item);
  if (!found) return undefined;
  const [, indent, marker, gap, rest] = found;
  if (rest === "" && !item.includes("\n")) return undefined;
  // Five spaces or more after the marker start indented code: the text then starts after one.
  return indent.length + marker.length + (gap.length >= 1 && gap.length <= 4 && rest !== "" ? gap.length : 1);
}

function leadingColumns(text: string): number {
  let column = 0;
  for (const char of text) {
    if (char === " ") column += 1;
    else if (char === "\t") column += 4 - (column % 4);
    else break;
  }
  return column;
}

/**
 * Whether a block written as `text` below the list item written as `item`
 * would be read as part of that item: it is indented as far as the item's
 * text. An item that was only its marker when the page was read did not
 * take it in; once it has text, it would.
 */
function joinsItemAbove(item: string, text: string): boolean {
  const column = itemTextColumn(item);
  return column !== undefined && leadingColumns(text) >= column;
}

/** Lines moved left by `columns` spaces, or by as many as each line starts with. */
function dedented(text: string, columns: number): string {
  return text.replace(/^ +/gm, (spaces) => spaces.slice(Math.min(columns, spaces.length)));
}

/**
 * The block written from the page's margin, so that it stays a block of
 * the page: an item with its own items below it, anything else afresh
 * (indented code as fenced).
 */
function atMargin(block: EditorBlock, text: string, sourceById: SourceMap): string {
  if (listTypes.has(block.type)) return dedented(text, leadingColumns(text));
  return serializeBlock(block, 0, sourceById);
}

/** What `serializeWikiBlocks` gives, a block a step. */
export function* writeWikiBlocks(blocks: readonly EditorBlock[], sourceById: SourceMap = {}): Steps<string> {
  const texts: string[] = [];
  let itemAbove: string | undefined;
  for (const block of blocks) {
    let text = serializeTopLevelBlock(block, 0, sourceById);
    if (itemAbove !== undefined && joinsItemAbove(itemAbove, text)) text = atMargin(block, text, sourceById);
    if (text !== "") itemAbove = listTypes.has(block.type) ? text : undefined;
    texts.push(text);
    yield;
  }
  return joinTopLevelTexts(texts);
}

/** The page's Markdown from the texts of its top-level blocks, in order. */
export function joinTopLevelTexts(texts: readonly string[]): string {
  return normalizeMarkdownTables(texts.filter((text) => text !== "").join("\n\n")) + "\n";
}
