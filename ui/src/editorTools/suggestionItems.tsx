// The items of the "[[", "((" and "#" menus for the typed query. The menus
// show these as they are: no further filtering.
import type { DefaultReactSuggestionItem } from "@blocknote/react";
import { FileText } from "lucide-react";
import type { Translate } from "../i18n";
import { blockRefCompletion, pageLinkCompletion, type SuggestionKind } from "./textRules";

export type Complete = (kind: SuggestionKind, completion: string) => void;

export interface PageEntry {
  id: string;
  title: string;
}

export interface BlockEntry {
  id: string;
  content: string;
  kind: string;
}

const PAGE_LIMIT = 20;
const BLOCK_LIMIT = 20;
const TAG_LIMIT = 18;

export function pageItems(pages: readonly PageEntry[], query: string, t: Translate, complete: Complete): DefaultReactSuggestionItem[] {
  const q = query.trim().toLowerCase();
  return pages
    .filter((page) => `${page.id}\n${page.title}`.toLowerCase().includes(q))
    .slice(0, PAGE_LIMIT)
    .map((page) => ({
      title: page.title || page.id,
      subtext: page.id,
      aliases: [page.id, page.title ?? ""],
      group: t("wiki.pages"),
      icon: <FileText size={16} />,
      onItemClick: () => complete("page", pageLinkCompletion(page.id)),
    }));
}

export function blockItems(blocks: readonly BlockEntry[], query: string, t: Translate, complete: Complete): DefaultReactSuggestionItem[] {
  const q = query.trim().toLowerCase();
  return blocks
    .filter((block) => `${block.id}\n${block.content}\n${block.kind}`.toLowerCase().includes(q))
    .slice(0, BLOCK_LIMIT)
    .map((block) => ({
      title: block.content || block.id,
      subtext: `${block.kind} / ${block.id}`,
      aliases: [block.id, block.content],
      group: t("wiki.blocks"),
      onItemClick: () => complete("block", blockRefCompletion(block.id)),
    }));
}

export function tagItems(tags: readonly string[], query: string, t: Translate, complete: Complete): DefaultReactSuggestionItem[] {
  const q = query.trim().replace(/^#/, "");
  const lower = q.toLowerCase();
  const tagItem = (title: string, subtext: string, alias: string, completion: string): DefaultReactSuggestionItem => ({
    title,
    subtext,
    aliases: [alias],
    group: t("wiki.tags"),
    icon: <span className="wiki-tag-icon">#</span>,
    onItemClick: () => complete("tag", completion),
  });
  const known = tags
    .filter((tag) => tag.toLowerCase().includes(lower))
    .slice(0, TAG_LIMIT)
    .map((tag) => tagItem("#" + tag, t("wiki.slash.tagSubtext"), tag, "#" + tag));
  if (q !== "" && !tags.some((tag) => tag.toLowerCase() === lower)) {
    return [tagItem("#" + q, t("wiki.slash.createTag"), q, "#" + q), ...known];
  }
  if (q === "" && tags.length === 0) return [tagItem("#", t("wiki.slash.createTag"), "tag", "#")];
  return known;
}
