// Edits of a block's end that touch only its last plain text run: a trigger
// or a completion never drops the formatting, links or formulas written
// earlier in the block.
import type { InlineContent, InlineItem, TextRun } from "../dialect/blockTypes";
import { inlineToPlainText } from "../dialect/inline";
import { applyEdit, type EndEdit } from "./textRules";

/** A rule of textRules.ts over the block's whole text, matching no earlier than `from`. */
export type EndRule = (text: string, from: number) => EndEdit;

function isPlainRun(item: InlineItem): item is TextRun {
  if (item.type !== "text" || item.href !== undefined || item.url !== undefined) return false;
  return Object.values(item.styles ?? {}).every((value) => !value);
}

function itemsOf(content: InlineContent | undefined): InlineItem[] {
  if (content === undefined) return [];
  if (typeof content === "string") return content === "" ? [] : [{ type: "text", text: content, styles: {} }];
  return content;
}

/** The block's text and the content that `rule` makes of it. */
export function editTrailingRun(content: InlineContent | undefined, rule: EndRule): { text: string; content: InlineItem[] } {
  const items = itemsOf(content);
  const last = items[items.length - 1];
  const head = last !== undefined && isPlainRun(last) ? items.slice(0, -1) : items;
  const tail = last !== undefined && isPlainRun(last) ? last.text : "";
  const headText = inlineToPlainText(head);
  const text = headText + tail;
  const edit = rule(text, headText.length);
  // The rules never reach before `from`, so the edit lies inside the tail.
  const newTail = applyEdit(tail, { keep: edit.keep - headText.length, insert: edit.insert });
  const run: TextRun = { type: "text", text: newTail, styles: {} };
  return { text: applyEdit(text, edit), content: newTail === "" ? head : [...head, run] };
}
