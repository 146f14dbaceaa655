// Editor blocks back to page Markdown. A block that is unchanged since
// loading, at any depth, is written with the exact text it was loaded from;
// an edited one keeps that text outside its edit; a new or moved one is
// written in the style of its place.
import { splitTrailingAnchor } from "./anchors";
import type { EditorBlock, InlineContent, SourceMap, SourceRecord, TableCell, TableContent } from "./blockTypes";
import { PAGE_RECORD } from "./blockTypes";
import { inlineToMarkdown, inlineToPlainText, markdownLink } from "./inline";
import { formulaTextAndAnchor } from "./lineReaders";
import { mergeEdit } from "./mergeEdit";
import { runSteps, type Steps } from "./steps";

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

// Code, formulas and raw Markdown are verbatim: a caret or a space in them is theirs.
const verbatimTypes = new Set(["codeBlock", "wikiFormula", "wikiRawMarkdown"]);

/** The block's anchor and its text without one. */
function anchorAndText(block: EditorBlock, sourceById: SourceMap | undefined): { anchor: string | undefined; text: string } {
  const markdown = inlineToMarkdown(inlineOf(block));
  const split = verbatimTypes.has(block.type) ? { text: markdown, id: undefined } : splitTrailingAnchor(markdown);
  const kept = block.id ? sourceById?.[block.id]?.anchor : undefined;
  return { anchor: split.id ?? kept ?? (block.id?.startsWith("b-") ? block.id : undefined), text: split.text };
}

function writeBlock(block: EditorBlock, indent: string, sourceById: SourceMap | undefined): string {
  const { anchor, text } = anchorAndText(block, sourceById);
  const parts = [ownText(block, indent, anchor, text)];
  // A child item nests only when it starts where its parent's text does:
  // three columns in after "1. ", two after "- ".
  const childIndent = indent + (block.type === "numberedListItem" ? "   " : "  ");
  for (const child of block.children ?? []) parts.push(writeBlock(child, childIndent, sourceById));
  return parts.filter((part) => part !== "").join("\n\n");
}

/** The block's own text, its children left out, from the margin; "" for a block without text. */
function freshOwn(block: EditorBlock, sourceById: SourceMap | undefined): string {
  const { anchor, text } = anchorAndText(block, sourceById);
  return ownText(block, "", anchor, text);
}

/**
 * The block's own text, its children left out, from the margin. An item
 * without text is its marker: a page may hold empty items.
 */
export function ownMarkdown(block: EditorBlock, sourceById?: SourceMap): string {
  const own = freshOwn(block, sourceById);
  if (own !== "" || !listTypes.has(block.type)) return own;
  const { anchor } = anchorAndText(block, sourceById);
  return ownText(block, "", anchor, "\u0000").replace(" \u0000", "");
}

export function serializeWikiBlocks(blocks: readonly EditorBlock[], sourceById: SourceMap = {}): string {
  return runSteps(writeWikiBlocks(blocks, sourceById));
}

/** The list marker a block's own text starts with, or undefined. */
function markerOf(own: string): string | undefined {
  return /^(?:[-+*]|\d{1,9}[.)])(?=[ \t]|$)/.exec(own)?.[0];
}

/** The indentation a separator leaves before the block after it. */
function indentOf(before: string): string {
  return /[^\n]*$/.exec(before)![0];
}

/** Where the writer stands in the tree, and what it wrote last there. */
interface Place {
  parent: string | undefined;
  /** The indentation of blocks written afresh here. */
  indent: string;
  /** Whether the parent was written where it was loaded. */
  inPlace: boolean;
  /** The sibling written last: its type, own text and separator. */
  previous?: { type: string; own: string; before: string };
}

/**
 * A block's own text written afresh in the style of its place: the
 * previous sibling's list marker (its number plus one), and the place's
 * indentation on every line after the first, which the separator indents.
 */
function styled(block: EditorBlock, own: string, place: Place): string {
  let text = own;
  const marker = markerOf(text);
  const previous = place.previous;
  const siblingMarker = previous && previous.type === block.type ? markerOf(previous.own) : undefined;
  if (marker !== undefined && siblingMarker !== undefined) {
    const number = /^(\d+)([.)])$/.exec(siblingMarker);
    text = (number ? `${Number(number[1]) + 1}${number[2]}` : siblingMarker) + text.slice(marker.length);
  }
  const hang = listTypes.has(block.type) ? " ".repeat((markerOf(text)?.length ?? 1) + 1) : "";
  // Text lines keep none of the indentation they were read with (the old
  // place's, which the text carries), or each move would add to it.
  const lines = verbatimTypes.has(block.type) ? text : text.replace(/\n[ \t]+/g, "\n");
  return lines.replace(/\n/g, "\n" + place.indent + hang);
}

/**
 * The separator before a block written afresh: on a loaded page, items
 * and property lines follow a sibling of their kind as tightly as it
 * follows the one before it, and a first child item comes on the next line.
 */
function freshSeparator(block: EditorBlock, place: Place, loadedPage: boolean): string {
  const previous = place.previous;
  const items = listTypes.has(block.type) || block.type === "wikiProperty";
  const tight =
    loadedPage &&
    items &&
    (previous === undefined
      ? place.parent !== undefined
      : previous.type === block.type && !/\n[ \t]*\r?\n/.test(previous.before));
  return (tight ? "\n" : "\n\n") + place.indent;
}

/** The indentation of a block's children written afresh: one step in, past the marker. */
function childIndent(indent: string, own: string, unit: string): string {
  if (unit === "\t") return indent + "\t";
  return indent + " ".repeat(Math.max(2, (markerOf(own)?.length ?? 1) + 1));
}

/**
 * What `serializeWikiBlocks` gives, a top-level block a step. A block
 * under the parent it was loaded under, that parent itself in its place,
 * is written with the separator it was loaded with and its own text as
 * loaded, the user's edit merged into it; any other block afresh.
 */
export function* writeWikiBlocks(blocks: readonly EditorBlock[], sourceById: SourceMap = {}): Steps<string> {
  const page: SourceRecord | undefined = sourceById[PAGE_RECORD];
  const lineEnd = page?.lineEnd ?? "\n";
  const unit = page?.indentUnit ?? "  ";
  const out: string[] = [];
  let first = true;
  const emit = (before: string, text: string) => {
    out.push(first ? (page?.before ?? "") : before, text);
    first = false;
  };
  // The page's first block was loaded at the page's start.
  const loadedIndent = (record: SourceRecord) =>
    indentOf(record.parent === undefined && record.before === "" ? (page?.before ?? "") : record.before!);
  const ended = (text: string) => (lineEnd === "\n" ? text : text.replace(/\r?\n/g, lineEnd));

  const write = (block: EditorBlock, place: Place) => {
    const record = block.id ? sourceById[block.id] : undefined;
    const atHome =
      record?.own !== undefined && record.before !== undefined && place.inPlace && record.parent === place.parent;
    // A separator without a line end is the page's start, or a block's
    // start on its parent's line: it holds only where the block comes first.
    const keepsSeparator =
      atHome && (record.before!.includes("\n") || first || (place.previous === undefined && place.parent !== undefined));
    // Elsewhere the block keeps its own text as long as it keeps the
    // indentation it was loaded at.
    const keepsOwn = keepsSeparator || (atHome && loadedIndent(record) === place.indent);
    const before = keepsSeparator ? record.before! : ended(freshSeparator(block, place, page !== undefined));
    if (keepsOwn && block.type === "wikiRawMarkdown" && record.type !== block.type && block.props?.raw === record.raw) {
      // The stand-in of a block the editor refused: its text as loaded, children and all.
      emit(before, record.raw);
      place.previous = { type: record.type!, own: record.own!, before };
      return;
    }
    let text: string;
    const indent = indentOf(before);
    if (keepsOwn) {
      const own = ownMarkdown(block, sourceById);
      // A table the editor lost the rows of keeps its text; an edited one
      // is written afresh, in the one form tables take.
      const lostRows = block.type === "table" && own === "";
      if (own === record.written || lostRows) text = record.own!;
      // Code has no marks to keep, and its anchor line below the fence
      // does not align with its written form: edited, it is written afresh.
      else if (record.type === block.type && block.type !== "table" && block.type !== "codeBlock") {
        text = ended(mergeEdit(record.written!, own, record.own!.replace(/\r\n/g, "\n")));
      } else text = ended(styled(block, freshOwn(block, sourceById), { ...place, indent }));
    } else {
      text = ended(styled(block, freshOwn(block, sourceById), place));
    }
    if (text !== "") {
      emit(before, text);
      place.previous = { type: block.type, own: text, before };
    }
    const children: Place = { parent: block.id, indent: childIndent(indent, text, unit), inPlace: keepsOwn };
    for (const child of block.children ?? []) write(child, children);
  };

  const top: Place = { parent: undefined, indent: "", inPlace: true };
  let itemAbove: string | undefined;
  for (const block of blocks) {
    const mark = out.length;
    const wasFirst = first;
    write(block, top);
    if (out.length > mark) {
      let text = out.slice(mark + 1).join("");
      let indent = indentOf(out[mark]);
      if (itemAbove !== undefined && joinsItemAbove(itemAbove, indent + text)) {
        text = listTypes.has(block.type)
          ? dedented(text, leadingColumns(indent))
          : ended(serializeBlock(block, 0, sourceById));
        indent = "";
        out.splice(mark, out.length - mark, wasFirst ? (page?.before ?? "") : ended("\n\n"), text);
      }
      itemAbove = listTypes.has(block.type) ? indent + text : undefined;
    }
    yield;
  }
  return out.join("") + (page?.after ?? "\n");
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
 * Whether a top-level block written as `text` below the list item written
 * as `item` would be read as part of that item: it is indented as far as
 * the item's text. An item that was only its marker when the page was read
 * did not take it in; once it has text, it would.
 */
function joinsItemAbove(item: string, text: string): boolean {
  const column = itemTextColumn(item);
  return column !== undefined && leadingColumns(text) >= column;
}

/** The lines after the first moved left by `columns` spaces, or by as many as each starts with. */
function dedented(text: string, columns: number): string {
  return text.replace(/\n +/g, (spaces) => "\n" + spaces.slice(1 + Math.min(columns, spaces.length - 1)));
}
