// The text rules of the suggestion menus: where a trigger goes when a menu is
// opened from the toolbar or the slash menu, and which typed text a chosen
// completion replaces. Each rule answers an edit of the text's end, so that
// the caller can apply it to the last text run of a block and leave the rest
// of the block (formatting, links, formulas) as it is.

export type Trigger = "[[" | "((" | "#";

export type SuggestionKind = "page" | "block" | "tag";

/** The text becomes `text.slice(0, keep) + insert`. */
export interface EndEdit {
  keep: number;
  insert: string;
}

// A slash command left at the end of the text by the slash menu: "/", or "/"
// and one of the menu items' own words, in either language.
const SLASH_COMMAND = /(^|\s)\/(?:page|wiki|link|block|reference|ref|tag|label|页面链接|块引用|标签)?\s*$/iu;

// A tag being typed at the end of the text; a bare "#" counts.
const TRAILING_TAG = /(^|\s)#[\p{L}\p{N}_/-]*$/u;

const endsWithSpace = (text: string) => /\s$/u.test(text);

function append(text: string, addition: string): EndEdit {
  const space = text === "" || endsWithSpace(text) ? "" : " ";
  return { keep: text.length, insert: space + addition };
}

// Replaces the match's text after its leading white space, which stays.
function replaceMatch(match: RegExpExecArray, insert: string): EndEdit {
  return { keep: match.index + match[1].length, insert };
}

/**
 * Where `trigger` goes in `text`. Matches may begin no earlier than `from`:
 * what lies before it belongs to other runs of the block and is kept.
 */
export function triggerEdit(text: string, trigger: Trigger, from = 0): EndEdit {
  const command = SLASH_COMMAND.exec(text);
  if (command && command.index + command[1].length >= from) return replaceMatch(command, trigger);
  if (text.endsWith(trigger) && text.length - trigger.length >= from) return { keep: text.length, insert: "" };
  return append(text, trigger);
}

const OPENERS: Record<Exclude<SuggestionKind, "tag">, string> = { page: "[[", block: "((" };

/** Which end of `text` the chosen `completion` replaces; matches begin no earlier than `from`. */
export function completionEdit(text: string, kind: SuggestionKind, completion: string, from = 0): EndEdit {
  if (kind !== "tag") {
    const at = text.lastIndexOf(OPENERS[kind]);
    return at >= from ? { keep: at, insert: completion } : { keep: text.length, insert: completion };
  }
  const tag = TRAILING_TAG.exec(text);
  if (tag && tag.index + tag[1].length >= from) return replaceMatch(tag, completion);
  if (text.endsWith(completion)) return { keep: text.length, insert: "" };
  return append(text, completion);
}

export function applyEdit(text: string, edit: EndEdit): string {
  return text.slice(0, edit.keep) + edit.insert;
}

/** "[[" + the page id without its ".md", as a page link is written. */
export function pageLinkCompletion(pageId: string): string {
  return "[[" + pageId.replace(/\.md$/i, "") + "]]";
}

export function blockRefCompletion(blockId: string): string {
  return "((" + blockId + "))";
}
