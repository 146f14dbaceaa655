import { describe, expect, it } from "vitest";
import { i18n } from "../i18n";
import type { Page } from "../wikiClient";
import {
  batchDryRunText,
  evidenceTarget,
  filterReviewItems,
  groupReviewItems,
  mergeReviewLists,
  reviewGroupKey,
  reviewNoteOf,
  reviewSources,
  reviewStatusCounts,
  reviewUpdate,
  sourceCardFilters,
  sourceReviewSummary,
  averageConfidencePercent,
  type ReviewBlock,
  type ReviewMeta,
} from "./reviewModel";

const t = i18n.getFixedT("en");

const block = (id: string, meta: ReviewMeta | null, extra: Partial<ReviewBlock> = {}): ReviewBlock => ({
  id,
  page_id: "pages/a.md",
  kind: "paragraph",
  content: `text of ${id}`,
  src_line: 1,
  properties: [],
  refs: [],
  meta,
  ...extra,
});

describe("mergeReviewLists", () => {
  it("lists a block once, at its first place, with its latest copy", () => {
    const notApproved = [block("b-1", { verification: "unreviewed" }), block("b-2", { verification: "flagged" })];
    const approved = [block("b-3", { verification: "approved" })];
    const flagged = [block("b-2", { verification: "flagged", confidence: 0.4 })];
    const rejected = [block("b-4", { verification: "rejected" })];
    const merged = mergeReviewLists([notApproved, approved, flagged, rejected]);
    expect(merged.map((item) => item.id)).toEqual(["b-1", "b-2", "b-3", "b-4"]);
    expect(merged[1].meta?.confidence).toBe(0.4);
  });
});

describe("the derived counts and sources", () => {
  const items = [
    block("b-1", null),
    block("b-2", { verification: "flagged", source: "llm_generated" }),
    block("b-3", { verification: "approved", source: "direct_extract" }),
    block("b-4", { source: "llm_generated" }),
  ];

  it("counts blocks without metadata or verification as unreviewed", () => {
    expect(reviewStatusCounts(items)).toEqual({ all: 4, unreviewed: 2, flagged: 1, rejected: 0, approved: 1 });
  });

  it("lists all, then the distinct sources in code-unit order", () => {
    expect(reviewSources(items)).toEqual(["all", "direct_extract", "llm_generated", "no_source"]);
  });
});

describe("filterReviewItems", () => {
  const items = [
    block("b-low", { verification: "unreviewed", source: "llm_generated", confidence: 0.5 }),
    block("b-edge", { verification: "flagged", source: "llm_generated", confidence: 0.7 }),
    block("b-none", { verification: "rejected", source: "direct_extract" }),
    block("b-bare", null, { page_id: "pages/Other.md", content: "Quantum notes" }),
  ];
  const none = { status: "all", source: "all", minConfidence: "", text: "" };

  it.each([
    { name: "no filter", filters: {}, ids: ["b-low", "b-edge", "b-none", "b-bare"] },
    { name: "status", filters: { status: "unreviewed" }, ids: ["b-low", "b-bare"] },
    { name: "source", filters: { source: "no_source" }, ids: ["b-bare"] },
    { name: "confidence 70", filters: { minConfidence: "70" }, ids: ["b-edge"] },
    { name: "confidence not a number", filters: { minConfidence: "high" }, ids: ["b-low", "b-edge", "b-none", "b-bare"] },
    { name: "blank confidence", filters: { minConfidence: "  " }, ids: ["b-low", "b-edge", "b-none", "b-bare"] },
    { name: "text in content, any case", filters: { text: "  QUANTUM " }, ids: ["b-bare"] },
    { name: "text in page id", filters: { text: "other.md" }, ids: ["b-bare"] },
    { name: "text in the source", filters: { text: "direct_" }, ids: ["b-none"] },
    { name: "all together", filters: { status: "flagged", source: "llm_generated", minConfidence: "60", text: "b-edge" }, ids: ["b-edge"] },
  ])("$name", ({ filters, ids }) => {
    expect(filterReviewItems(items, { ...none, ...filters }).map((item) => item.id)).toEqual(ids);
  });
});

describe("grouping", () => {
  const item = block("b-1", { verification: "flagged", source: "llm_generated" }, { page_id: "pages/x.md" });

  it.each([
    { by: "source", key: "llm_generated" },
    { by: "page", key: "pages/x.md" },
    { by: "status", key: "flagged" },
    { by: "none", key: "review_items" },
    { by: "anything", key: "review_items" },
  ])("$by gives $key", ({ by, key }) => {
    expect(reviewGroupKey(item, by)).toBe(key);
  });

  it("sorts the groups by key and keeps the items' order inside", () => {
    const items = [
      block("b-1", null, { page_id: "pages/b.md" }),
      block("b-2", null, { page_id: "pages/a.md" }),
      block("b-3", null, { page_id: "pages/b.md" }),
    ];
    expect(groupReviewItems(items, "page").map((group) => [group.key, group.items.map((i) => i.id)])).toEqual([
      ["pages/a.md", ["b-2"]],
      ["pages/b.md", ["b-1", "b-3"]],
    ]);
    expect(groupReviewItems(items, "none").map((group) => group.key)).toEqual(["review_items"]);
  });
});

describe("sourceReviewSummary", () => {
  it("makes one card per source document, else per source, most open work first", () => {
    const items = [
      block("b-1", { verification: "approved", source: "direct_extract", source_doc: "raw/a.pdf", confidence: 0.9 }),
      block("b-2", { verification: "flagged", source: "llm_generated", source_doc: "raw/b.pdf", confidence: 0.4 }),
      block("b-3", { verification: "rejected", source: "llm_generated", source_doc: "raw/b.pdf", confidence: 0.6 }),
      block("b-4", { verification: "unreviewed", source: "user_created", source_doc: "" }),
    ];
    const cards = sourceReviewSummary(items);
    expect(cards.map((card) => [card.label, card.source, card.total, card.flagged, card.rejected, card.unreviewed])).toEqual([
      ["raw/b.pdf", "llm_generated", 2, 1, 1, 0],
      ["user_created", "user_created", 1, 0, 0, 1],
      ["raw/a.pdf", "direct_extract", 1, 0, 0, 0],
    ]);
    expect(cards.map(averageConfidencePercent)).toEqual([50, null, 90]);
  });

  it("keeps the first-met order between equal cards and only twelve cards", () => {
    const items = Array.from({ length: 14 }, (_, k) => block(`b-${k}`, { source: "llm_generated", source_doc: `raw/${k}.md` }));
    const cards = sourceReviewSummary(items);
    expect(cards.map((card) => card.label)).toEqual(Array.from({ length: 12 }, (_, k) => `raw/${k}.md`));
  });

  it.each([
    { name: "a document card filters by its source and its label", doc: "raw/b.pdf", expected: { source: "llm_generated", text: "raw/b.pdf" } },
    { name: "a card without a document clears the text filter", doc: null, expected: { source: "llm_generated", text: "" } },
  ])("$name", ({ doc, expected }) => {
    const [card] = sourceReviewSummary([block("b-1", { source: "llm_generated", source_doc: doc })]);
    expect(sourceCardFilters(card)).toEqual(expected);
  });
});

describe("reviewUpdate", () => {
  const now = 1_700_000_000_999;
  it.each([
    {
      name: "approving clears the note and sends none",
      status: "approved" as const,
      note: "",
      expected: { verification: "approved", reviewed_by: "user", reviewed_at: 1_700_000_000, clear_review_note: true },
    },
    {
      name: "flagging with a note sends it",
      status: "flagged" as const,
      note: "check the date",
      expected: { verification: "flagged", reviewed_by: "user", reviewed_at: 1_700_000_000, clear_review_note: false, review_note: "check the date" },
    },
    {
      name: "rejecting with an empty note sends no note",
      status: "rejected" as const,
      note: "",
      expected: { verification: "rejected", reviewed_by: "user", reviewed_at: 1_700_000_000, clear_review_note: false },
    },
  ])("$name", ({ status, note, expected }) => {
    expect(reviewUpdate(status, note, now)).toEqual(expected);
  });
});

describe("batchDryRunText", () => {
  it("summarises the batch and previews each item", () => {
    const items = [
      block("b-1", { verification: "flagged", source: "llm_generated", source_doc: "raw/a.pdf" }, { src_line: 3 }),
      block("b-2", null, { page_id: "pages/b.md", src_line: 7 }),
      block("b-3", { verification: "flagged", source: "direct_extract" }, { src_line: 9 }),
    ];
    expect(batchDryRunText(items, "approved", t)).toBe(
      [
        "Dry run: 3 visible item(s) would be set to approved.",
        "Pages touched: 2.",
        "Current statuses: flagged=2, unreviewed=1.",
        "",
        "Preview:",
        "- b-1: flagged -> approved / pages/a.md:3 / raw/a.pdf",
        "- b-2: unreviewed -> approved / pages/b.md:7 / no source",
        "- b-3: flagged -> approved / pages/a.md:9 / direct_extract",
        "",
        "Apply this batch review?",
      ].join("\n"),
    );
  });

  it("previews twelve items and counts the rest", () => {
    const items = Array.from({ length: 13 }, (_, k) => block(`b-${k}`, null));
    const lines = batchDryRunText(items, "rejected", t).split("\n");
    expect(lines.filter((line) => line.startsWith("- b-"))).toHaveLength(12);
    expect(lines).toContain("- ... 1 more");
  });

  it("shows an unknown status as it came and says none for an empty batch", () => {
    expect(batchDryRunText([block("b-1", { verification: "odd" })], "flagged", t)).toContain("Current statuses: odd=1.");
    expect(batchDryRunText([], "flagged", t)).toContain("Current statuses: none.");
  });

  it("uses the texts of the current language", () => {
    const zh = i18n.getFixedT("zh");
    const text = batchDryRunText([block("b-1", null)], "approved", zh);
    expect(text).toContain(zh("wiki.verification.approved"));
    expect(text).not.toContain("Dry run");
  });
});

describe("evidenceTarget", () => {
  const pages = [{ id: "sources/report.md", title: "Report", kind: "source", content_hash: "", has_unanchored_blocks: false }] as Page[];
  it.each([
    { name: "a listed source page", meta: { source_doc: " sources/report.md ", source_locator: " p. 4 " }, expected: { kind: "page", page: "sources/report.md", locator: "p. 4" } },
    { name: "an unlisted document is searched", meta: { source_doc: "raw/elsewhere.pdf", source_locator: "p. 4" }, expected: { kind: "search", text: "raw/elsewhere.pdf" } },
    { name: "only a locator is searched", meta: { source_doc: "  ", source_locator: "chapter 2" }, expected: { kind: "search", text: "chapter 2" } },
    { name: "nothing recorded", meta: { source: "llm_generated" }, expected: { kind: "none" } },
  ])("$name", ({ meta, expected }) => {
    expect(evidenceTarget(block("b-1", meta), pages)).toEqual(expected);
  });
});

it("reads the review note from the first review_note property", () => {
  expect(reviewNoteOf(block("b-1", null, { properties: [["tag", "x"], ["review_note", "first"], ["review_note", "second"]] }))).toBe("first");
  expect(reviewNoteOf(block("b-1", null, { properties: null }))).toBe("");
});
