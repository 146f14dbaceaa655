import { describe, expect, it } from "vitest";
import { healthReportOf, reviewLabel, rewriteTargetFrom } from "./healthReport";

describe("rewriteTargetFrom", () => {
  it.each([
    { name: "a cancelled prompt", answer: null, current: "old", target: null },
    { name: "an empty answer", answer: "", current: "old", target: null },
    { name: "white space only", answer: " \t\n ", current: "old", target: null },
    { name: "the current target", answer: "old", current: "old", target: null },
    { name: "the current target padded", answer: "  old  ", current: "old", target: null },
    { name: "a new target, trimmed", answer: "  pages/new.md ", current: "old", target: "pages/new.md" },
    { name: "a target differing in case", answer: "Old", current: "old", target: "Old" },
    { name: "any answer for an empty current target", answer: "x", current: "", target: "x" },
  ])("$name gives $target", ({ answer, current, target }) => {
    expect(rewriteTargetFrom(answer, current)).toBe(target);
  });
});

describe("the report as the panel reads it", () => {
  it("reads missing or malformed lists as empty and keeps the others", () => {
    const report = healthReportOf({ dead_refs: [{ target: "x" }], orphans: null, flagged_blocks: "no" });
    expect(report.dead_refs).toEqual([{ target: "x" }]);
    expect(report.orphans).toEqual([]);
    expect(report.flagged_blocks).toEqual([]);
    expect(report.unanchored_pages).toEqual([]);
  });

  it.each([
    { meta: { verification: "flagged" }, label: "flagged" },
    { meta: { verification: null }, label: "review risk" },
    { meta: null, label: "review risk" },
    { meta: undefined, label: "review risk" },
  ])("labels a block with meta $meta as $label", ({ meta, label }) => {
    expect(reviewLabel({ id: "b-1", page_id: "p.md", src_line: 1, content: "", meta })).toBe(label);
  });
});
