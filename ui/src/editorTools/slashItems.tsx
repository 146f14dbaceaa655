// The "/" menu: the wiki's own items, then those of the editor's defaults
// whose blocks the page's Markdown writer keeps.
import type { DefaultReactSuggestionItem } from "@blocknote/react";
import { AtSign, FileText, Hash, Image, Link, MessageSquareWarning, Sigma, Tags } from "lucide-react";
import type { EditorBlock } from "../dialect/blockTypes";
import type { Translate } from "../i18n";
import { calloutBlock, formulaBlock, propertyBlock, provenanceBlock } from "./insertedBlocks";
import type { Trigger } from "./textRules";

export interface SlashActions {
  /** The editor's rule: an empty or "/"-only block is replaced, else the block goes after it. */
  insertOrUpdate(block: EditorBlock): void;
  openTriggerMenu(trigger: Trigger): void;
  attachImage(): void;
}

// Default items left out: an image, video, audio or file block starts without
// a file and is written as nothing, and a toggle heading's children cannot
// stay under a heading in Markdown. Anything not listed is left out too.
const WRITABLE_DEFAULT_KEYS = new Set([
  "heading",
  "heading_2",
  "heading_3",
  "heading_4",
  "heading_5",
  "heading_6",
  "quote",
  "toggle_list",
  "numbered_list",
  "bullet_list",
  "check_list",
  "paragraph",
  "code_block",
  "divider",
  "table",
  "emoji",
]);

export function writableDefaultItems<T extends object>(items: readonly T[]): T[] {
  return items.filter((item) => WRITABLE_DEFAULT_KEYS.has(String((item as { key?: unknown }).key)));
}

// After the current event: the menu first removes the typed "/" and query.
const later = (run: () => void) => () => void setTimeout(run, 0);

export function wikiSlashItems(t: Translate, actions: SlashActions): DefaultReactSuggestionItem[] {
  const group = t("wiki.title");
  const item = (
    title: string,
    subtext: string,
    aliases: string[],
    icon: JSX.Element,
    onItemClick: () => void,
  ): DefaultReactSuggestionItem => ({ title: t(title), subtext: t(subtext), aliases, group, icon, onItemClick });
  return [
    item("wiki.insert.formula", "wiki.slash.insertDisplayMath", ["math", "latex", "equation"], <Sigma size={18} />, () =>
      actions.insertOrUpdate(formulaBlock()),
    ),
    item("wiki.insert.pageLink", "wiki.slash.insertPageLink", ["page", "wiki", "link"], <Link size={18} />, later(() =>
      actions.openTriggerMenu("[["),
    )),
    item("wiki.insert.blockRef", "wiki.slash.insertBlockRef", ["block", "reference", "ref"], <AtSign size={18} />, later(() =>
      actions.openTriggerMenu("(("),
    )),
    item("wiki.insert.tag", "wiki.slash.insertTag", ["tag", "label"], <Hash size={18} />, later(() =>
      actions.openTriggerMenu("#"),
    )),
    item("wiki.insert.property", "wiki.slash.insertProperty", ["property", "metadata", "key"], <Tags size={18} />, () =>
      actions.insertOrUpdate(propertyBlock()),
    ),
    item(
      "wiki.insert.callout",
      "wiki.slash.insertCallout",
      ["callout", "note", "source", "warning"],
      <MessageSquareWarning size={18} />,
      () => actions.insertOrUpdate(calloutBlock()),
    ),
    item(
      "wiki.insert.provenance",
      "wiki.slash.insertProvenance",
      ["provenance", "source", "confidence"],
      <FileText size={18} />,
      () => actions.insertOrUpdate(provenanceBlock()),
    ),
    item("wiki.insert.image", "wiki.slash.attachImageSubtext", ["image", "asset", "media"], <Image size={18} />, () => {
      actions.insertOrUpdate({ type: "paragraph" });
      actions.attachImage();
    }),
  ];
}
