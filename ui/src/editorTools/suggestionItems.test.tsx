import { describe, expect, it } from "vitest";
import { writableDefaultItems, wikiSlashItems } from "./slashItems";
import { blockItems, pageItems, tagItems } from "./suggestionItems";
import type { SuggestionKind } from "./textRules";

const t = (key: string) => key;

function completions() {
  const chosen: [SuggestionKind, string][] = [];
  return { chosen, complete: (kind: SuggestionKind, text: string) => void chosen.push([kind, text]) };
}

const shown = (items: { title: string; subtext?: string }[]) => items.map((item) => [item.title, item.subtext]);

describe("the page menu", () => {
  const pages = [
    { id: "Daily/2024-01-01.MD", title: "" },
    { id: "pages/topic.md", title: "Topic Notes" },
    { id: "pages/other.md", title: "Other" },
  ];

  it("matches id and title ignoring case and completes a link without .md", () => {
    const { chosen, complete } = completions();
    const items = pageItems(pages, "  NOTES ", t, complete);
    expect(shown(items)).toEqual([["Topic Notes", "pages/topic.md"]]);
    expect(items[0].group).toBe("wiki.pages");
    const daily = pageItems(pages, "2024", t, complete)[0];
    expect(daily.title).toBe("Daily/2024-01-01.MD");
    items[0].onItemClick();
    daily.onItemClick();
    expect(chosen).toEqual([
      ["page", "[[pages/topic]]"],
      ["page", "[[Daily/2024-01-01]]"],
    ]);
  });

  it("offers at most 20 pages", () => {
    const many = Array.from({ length: 25 }, (_, i) => ({ id: `p${i}.md`, title: "" }));
    expect(pageItems(many, "", t, () => {})).toHaveLength(20);
  });
});

describe("the block menu", () => {
  it("matches id, content and kind, offers at most 20, and completes a reference", () => {
    const blocks = Array.from({ length: 25 }, (_, i) => ({ id: `b-${i}`, content: i === 3 ? "" : `text ${i}`, kind: "paragraph" }));
    const { chosen, complete } = completions();
    expect(blockItems(blocks, "", t, complete)).toHaveLength(20);
    const items = blockItems(blocks, "B-3", t, complete);
    expect(shown(items)).toEqual([["b-3", "paragraph / b-3"]]);
    items[0].onItemClick();
    expect(chosen).toEqual([["block", "((b-3))"]]);
  });
});

describe("the tag menu", () => {
  it.each([
    ["known tags containing the query", ["ai", "ai-ml", "ml"], "ai", [["#ai", "wiki.slash.tagSubtext"], ["#ai-ml", "wiki.slash.tagSubtext"]]],
    ["a new tag first, then known ones", ["news"], "#new", [["#new", "wiki.slash.createTag"], ["#news", "wiki.slash.tagSubtext"]]],
    ["no create item for a known tag in other case", ["AI"], "ai", [["#AI", "wiki.slash.tagSubtext"]]],
    ["a bare # when nothing is known", [], " ", [["#", "wiki.slash.createTag"]]],
    ["all known tags for an empty query", ["a", "b"], "", [["#a", "wiki.slash.tagSubtext"], ["#b", "wiki.slash.tagSubtext"]]],
  ])("offers %s", (_, tags, query, expected) => {
    expect(shown(tagItems(tags, query, t, () => {}))).toEqual(expected);
  });

  it("offers at most 18 known tags and completes as typed", () => {
    const tags = Array.from({ length: 30 }, (_, i) => `t${i}`);
    expect(tagItems(tags, "", t, () => {})).toHaveLength(18);
    // No known tag is "t": the create item comes first, then 18 known ones.
    expect(tagItems(tags, "t", t, () => {})).toHaveLength(19);
    const { chosen, complete } = completions();
    tagItems([], "NewTag", t, complete)[0].onItemClick();
    tagItems([], "", t, complete)[0].onItemClick();
    expect(chosen).toEqual([
      ["tag", "#NewTag"],
      ["tag", "#"],
    ]);
  });
});

describe("the slash menu", () => {
  it("keeps only the default items whose blocks the page writer keeps", () => {
    const keys = ["heading", "heading_4", "toggle_heading", "quote", "toggle_list", "bullet_list", "check_list",
      "numbered_list", "paragraph", "code_block", "divider", "table", "image", "video", "audio", "file", "emoji", "page_break"];
    const kept = writableDefaultItems(keys.map((key) => ({ key }))).map((item) => item.key);
    expect(kept).toEqual(["heading", "heading_4", "quote", "toggle_list", "bullet_list", "check_list", "numbered_list",
      "paragraph", "code_block", "divider", "table", "emoji"]);
  });

  it("has the eight wiki items under the Wiki group, each with its aliases", () => {
    const items = wikiSlashItems(t, { insertOrUpdate() {}, openTriggerMenu() {}, attachImage() {} });
    expect(items.map((item) => [item.title, item.aliases])).toEqual([
      ["wiki.insert.formula", ["math", "latex", "equation"]],
      ["wiki.insert.pageLink", ["page", "wiki", "link"]],
      ["wiki.insert.blockRef", ["block", "reference", "ref"]],
      ["wiki.insert.tag", ["tag", "label"]],
      ["wiki.insert.property", ["property", "metadata", "key"]],
      ["wiki.insert.callout", ["callout", "note", "source", "warning"]],
      ["wiki.insert.provenance", ["provenance", "source", "confidence"]],
      ["wiki.insert.image", ["image", "asset", "media"]],
    ]);
    expect(new Set(items.map((item) => item.group))).toEqual(new Set(["wiki.title"]));
  });
});
