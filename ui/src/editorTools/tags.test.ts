import { describe, expect, it } from "vitest";
import { findTags, knownTags } from "./tags";

describe("findTags", () => {
  it.each([
    ["#ai at the start", ["ai"]],
    ["after space #ai and #ml", ["ai", "ml"]],
    ["(#paren) [#square] {#brace}", ["paren", "square", "brace"]],
    ["word#inside and a#b", []],
    ["# heading marker", []],
    ["##double", []],
    ["#_under", []],
    ["#ai-ml/deep_learning", ["ai-ml/deep_learning"]],
    ["#ai- trailing dash, #path/ trailing slash", ["ai", "path"]],
    ["#2024 digits first", ["2024"]],
    ["#ai repeated #ai", ["ai"]],
    ["中文 #标签 and #café", ["标签", "café"]],
    ["line\n#next", ["next"]],
  ])("%j gives %j", (text, tags) => {
    expect(findTags(text)).toEqual(tags);
  });
});

describe("knownTags", () => {
  it("joins the index's tags with those of the saved and the unsaved text, sorted, without repeats", () => {
    const blocks = [
      { refs: [{ kind: "tag", target: "#zeta" }, { kind: "page_link", target: "pages/x.md" }] },
      { refs: [{ kind: "tag", target: "alpha" }] },
      {},
    ];
    expect(knownTags(blocks, "saved #beta and #alpha", "unsaved #gamma #zeta")).toEqual([
      "alpha",
      "beta",
      "gamma",
      "zeta",
    ]);
  });

  it("skips references without a usable target", () => {
    expect(knownTags([{ refs: [{ kind: "tag", target: "#" }, { kind: "tag", target: 3 }] }])).toEqual([]);
  });
});
