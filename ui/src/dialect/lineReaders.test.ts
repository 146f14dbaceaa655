import { describe, expect, it } from "vitest";
import {
  parseAttachmentLink,
  parseCallout,
  parseDisplayFormula,
  parseImageLine,
  parseMarkdownLink,
  parsePropertyLine,
  parseProvenanceLines,
  readDisplayFormula,
  resolveMediaPath,
} from "./lineReaders";

describe("parseMarkdownLink", () => {
  it.each([
    ["[a](b.md)", false, { label: "a", destination: "b.md" }],
    ["  [a \\] b](x(1).md)  ", false, { label: "a ] b", destination: "x(1).md" }],
    ['[a](b.md "title")', false, { label: "a", destination: "b.md" }],
    ["[a](<my file.md>)", false, { label: "a", destination: "my file.md" }],
    ["[a](x\\)y.md)", false, { label: "a", destination: "x)y.md" }],
    ["![alt](img/a.png)", true, { label: "alt", destination: "img/a.png" }],
    ["![alt](img/a.png)", false, null],
    ["[a](b.md) trailing", false, null],
    ["[a] (b.md)", false, null],
    ["[a](b.md", false, null],
    ["[a", false, null],
  ])("%j image=%s", (text, isImage, link) => expect(parseMarkdownLink(text, isImage)).toEqual(link));
});

describe("images and attachments", () => {
  it.each([
    ["![](a.png)", { alt: "", path: "a.png" }],
    ["![x]()", { alt: "x", path: "" }],
    ["[x](a.png)", null],
  ])("image %j", (text, image) => expect(parseImageLine(text)).toEqual(image));

  it.each([
    ["[report](files/report.pdf)", { name: "report", path: "files/report.pdf" }],
    ["[site](HTTPS://example.org)", null],
    ["[mail](mailto:a@b)", null],
    ["[here](#part)", null],
  ])("attachment %j", (text, attachment) => expect(parseAttachmentLink(text)).toEqual(attachment));
});

describe("parsePropertyLine", () => {
  it.each([
    ["status:: done", { key: "status", value: "done" }],
    ["  _k-1::value  ", { key: "_k-1", value: "value" }],
    ["k::", { key: "k", value: "" }],
    ["k:: a\nb", { key: "k", value: "a\nb" }],
    ["1k:: x", null],
    ["key: x", null],
    ["my key:: x", null],
  ])("%j", (text, property) => expect(parsePropertyLine(text)).toEqual(property));
});

describe("parseCallout", () => {
  it.each([
    ["> [!WARNING] Disk almost full", { kind: "warning", value: "Disk almost full" }],
    ["\\[!note]\nsecond line", { kind: "note", value: "second line" }],
    ["> [!todo] a\n> b", { kind: "todo", value: "a\nb" }],
    ["> [!tip] x", null],
    ["plain quote", null],
  ])("%j", (text, callout) => expect(parseCallout(text)).toEqual(callout));
});

describe("parseProvenanceLines", () => {
  const empty = { source: "direct_extract", sourceDoc: "", sourceLocator: "", confidence: "", modelId: "", agentSessionId: "", note: "", extraProps: "" };
  it.each([
    ["source:: direct_extract\nnote:: remember", { ...empty, note: "remember" }],
    [
      "source:: llm_generated\nmodel_id:: m1\nextra:: 1\nnote:: a\ncontinued\nsource:: user_created",
      { ...empty, source: "user_created", modelId: "m1", note: "a\ncontinued", extraProps: "extra:: 1" },
    ],
    ["source:: user_created \nconfidence:: 0.9", { ...empty, source: "user_created", confidence: "0.9" }],
    // "source::" names the provenance only with one of its three values.
    ["note:: remember", null],
    ["source::\nconfidence:: 0.9", null],
    ["source:: 20261218_023051_import-test.html\nsource_doc:: x", null],
    ["status:: done", null],
    ["intro line\nsource:: x", null],
  ])("%j", (text, record) => expect(parseProvenanceLines(text)).toEqual(record));
});

describe("display formulas", () => {
  it.each([
    ["$$x^2$$", "x^2", undefined],
    ["$$\nE = mc^2\n$$ ^b-abc12345", "E = mc^2", "b-abc12345"],
    ["$$ ^b-open\na\n$$", "a", "b-open"],
    ["$$\n^b-line\na\n$$", "a", "b-line"],
    ["$$ x $$ ^b-end", "x", "b-end"],
  ])("%j", (text, formula, anchor) => {
    expect(readDisplayFormula(text)).toEqual({ formula, anchor });
    expect(parseDisplayFormula(text)).toBe(formula);
  });

  it.each(["$$", "$x$", "$$x", "text $$x$$"])("%j is no display formula", (text) => {
    expect(parseDisplayFormula(text)).toBeNull();
  });
});

describe("resolveMediaPath", () => {
  it.each([
    ["/w", "pages/topic.md", "img/chart.png", "/w/pages/img/chart.png"],
    ["/w/", "pages/topic.md", "/img/chart.png", "/w/img/chart.png"],
    ["C:\\wiki\\", "pages/sub/t.md", "a%20b.png", "C:/wiki/pages/sub/a b.png"],
    ["/w", "top.md", "img\\x.png", "/w/img/x.png"],
    ["/w", "top.md", "bad%zz.png", "/w/bad%zz.png"],
    ["/w", "p.md", "HTTPS://x/a.png", "HTTPS://x/a.png"],
    ["/w", "p.md", "data:image/png;base64,AA", "data:image/png;base64,AA"],
    ["", "p.md", "img/a.png", "img/a.png"],
  ])("%j %j %j", (root, page, path, resolved) => expect(resolveMediaPath(root, page, path)).toBe(resolved));
});
