import { describe, expect, it } from "vitest";
import { splitTrailingAnchor } from "./anchors";
import { reattachFrontMatter, splitFrontMatter, stripFrontMatter } from "./frontMatter";
import { escapeHtml } from "./html";
import { renderMath } from "./math";
import {
  hasExternalChange,
  normalizeLinkTarget,
  pagePathFromInput,
  resolveGraphNodeTarget,
  resolvePageLink,
  type Graph,
} from "./pageLinks";
import { buildPageTree } from "./pageTree";

describe("splitTrailingAnchor", () => {
  it.each([
    ["text ^b-abc12345", "text", "b-abc12345"],
    ["text\n^b-x_y-z  ", "text", "b-x_y-z"],
    ["text^b-abc12345", "text^b-abc12345", undefined],
    ["^b-abc12345 in the middle", "^b-abc12345 in the middle", undefined],
    ["a ^c-abc", "a ^c-abc", undefined],
    ["", "", undefined],
  ])("%j", (input, text, id) => {
    expect(splitTrailingAnchor(input)).toEqual({ text, id });
  });
});

describe("front matter", () => {
  it.each([
    ["---\ntitle: x\n---\nbody\n", "---\ntitle: x\n---\n", "body\n"],
    ["---\r\ntitle: x\r\n---\r\n\r\nbody\r\n", "---\r\ntitle: x\r\n---\r\n\r\n", "body\r\n"],
    ["---\n---\nbody\n", "", "---\n---\nbody\n"],
    ["---\n\n---\nbody\n", "---\n\n---\n", "body\n"],
    ["---\ntitle: x\n---", "", "---\ntitle: x\n---"],
    ["body\n---\na\n---\n", "", "body\n---\na\n---\n"],
  ])("%j", (page, head, body) => {
    expect(splitFrontMatter(page)).toEqual({ head, body });
    expect(stripFrontMatter(page)).toBe(body);
  });

  it("is put back as the file had it, with the line ends and blank lines after it, or left out when the page had none", () => {
    expect(reattachFrontMatter("---\r\na: 1\r\n---\r\n\r\n\r\nold\r\n", "new\r\n")).toBe("---\r\na: 1\r\n---\r\n\r\n\r\nnew\r\n");
    expect(reattachFrontMatter("\uFEFF---\na: 1\n---\nold", "new")).toBe("\uFEFF---\na: 1\n---\nnew");
    expect(reattachFrontMatter("plain\n", "\nnew\n")).toBe("\nnew\n");
  });
});

describe("pagePathFromInput", () => {
  it.each([
    ["  My Topic ", "pages/my-topic.md"],
    ["notes\\Deep Dive", "notes/deep-dive.md"],
    ["/x.md", "pages/x.md"],
    ["Notes/X.MD", "notes/x.md"],
    ["   ", ""],
  ])("%j", (input, path) => expect(pagePathFromInput(input)).toBe(path));
});

describe("hasExternalChange", () => {
  it.each([
    ["a", "b", true],
    ["a", "a", false],
    ["", "b", false],
    ["a", null, false],
    [undefined, "b", false],
  ])("%j %j", (known, current, changed) => expect(hasExternalChange(known, current)).toBe(changed));
});

describe("normalizeLinkTarget", () => {
  it.each([
    ["[[Foo#Bar]]", "Foo"],
    ["[label](<pages/a b.md>)", "pages/a b.md"],
    ["![[img.png]]", "img.png"],
    ["[[page#^b-abc12345]]", "page"],
    ["  \\\\pages\\a.md ", "pages/a.md"],
    ["[[#only]]", ""],
  ])("%j", (text, target) => expect(normalizeLinkTarget(text)).toBe(target));
});

describe("resolvePageLink", () => {
  // In id order, as the page list comes.
  const pages = [
    { id: "a.md", title: "" },
    { id: "concepts/topic.md", title: "Other" },
    { id: "pages/a.md", title: "" },
    { id: "pages/b.md", title: "Topic" },
    { id: "pages/c.MD", title: "" },
  ];
  it.each([
    ["pages/a", "pages/a.md"],
    ["pages/a.md", "pages/a.md"],
    ["Pages/a", null],
    ["a.md", "a.md"],
    ["b.md", null],
    ["TOPIC", "concepts/topic.md"],
    ["other", "concepts/topic.md"],
    ["c", "pages/c.MD"],
    ["[[pages/b#^b-abc12345]]", "pages/b.md"],
    ["missing", null],
    ["", null],
  ])("%j", (link, page) => expect(resolvePageLink(pages, link)).toBe(page));
});

describe("resolveGraphNodeTarget", () => {
  const pages = [{ id: "pages/topic.md", title: "Topic" }];
  const graph: Graph = {
    nodes: [
      { id: "n1", label: "Topic" },
      { id: "#tag", label: "#tag" },
    ],
    edges: [
      { source: "pages/topic.md", target: "#tag", src_block_id: null },
      { source: "pages/topic.md", target: "#tag", src_block_id: "b-first" },
      { source: "b-src", target: "dead", src_block_id: null },
    ],
  };
  it.each([
    ["pages/topic.md", { type: "page", pageId: "pages/topic.md" }],
    ["n1", { type: "page", pageId: "pages/topic.md" }],
    ["b-xyz", { type: "block", blockId: "b-xyz" }],
    ["#tag", { type: "block", blockId: "b-first" }],
    ["dead", { type: "block", blockId: "b-src" }],
    ["nowhere", { type: "none" }],
    ["  ", { type: "none" }],
  ])("%j", (id, target) => expect(resolveGraphNodeTarget(graph, pages, id)).toEqual(target));

  it("opens nothing for an unknown node without a graph", () => {
    expect(resolveGraphNodeTarget(null, pages, "#tag")).toEqual({ type: "none" });
  });
});

describe("buildPageTree", () => {
  const summary = (node: ReturnType<typeof buildPageTree>): unknown => ({
    path: node.path,
    pages: node.pages.map((page) => page.title),
    dirs: node.dirs.map(summary),
  });

  it.each([
    {
      rootDir: "pages",
      ids: ["pages/c.md", "pages/a/b.md"],
      tree: { path: "", pages: ["c"], dirs: [{ path: "pages/a", pages: ["b"], dirs: [] }] },
    },
    {
      rootDir: "/concepts/",
      ids: ["pages/x/y.md"],
      tree: {
        path: "",
        pages: [],
        dirs: [{ path: "concepts/pages", pages: [], dirs: [{ path: "concepts/pages/x", pages: ["y"], dirs: [] }] }],
      },
    },
    {
      rootDir: "",
      ids: ["a//b.md", "b/z.md", "pages/Topic.MD"],
      tree: {
        path: "",
        pages: [],
        dirs: [
          { path: "a", pages: ["b"], dirs: [] },
          { path: "b", pages: ["z"], dirs: [] },
          { path: "pages", pages: ["Topic"], dirs: [] },
        ],
      },
    },
  ])("$ids under $rootDir", ({ rootDir, ids, tree }) => {
    expect(summary(buildPageTree(ids.map((id) => ({ id, title: "" })), rootDir))).toEqual(tree);
  });

  it("sorts pages by title and leaves the page list untouched", () => {
    const pages = [
      { id: "pages/a.md", title: "Zebra" },
      { id: "pages/z.md", title: "Apple" },
      { id: "pages/m.md", title: "" },
    ];
    const tree = buildPageTree(pages, "pages");
    expect(tree.pages.map((page) => page.id)).toEqual(["pages/z.md", "pages/m.md", "pages/a.md"]);
    expect(pages[2].title).toBe("");
  });
});

describe("escapeHtml", () => {
  it("escapes the five characters that matter in text and attributes", () => {
    expect(escapeHtml(`<a href='x'>&"`)).toBe("&lt;a href=&#39;x&#39;&gt;&amp;&quot;");
  });
});

describe("renderMath", () => {
  it.each([true, false])("gives nothing for a blank source (display %s)", (display) => {
    expect(renderMath("  \n ", display)).toBe("");
  });

  it("shows KaTeX's own error rendering for a source it cannot parse, not the fallback", () => {
    const html = renderMath("\\frac{1}{", true);
    expect(html).toContain("katex-error");
    expect(html).not.toContain("wiki-math-fallback");
  });

  it("renders display and inline formulas as HTML only", () => {
    expect(renderMath("x^2", true)).toContain("katex-display");
    expect(renderMath("x^2", false)).not.toContain("katex-display");
    expect(renderMath("x^2", false)).not.toContain("<math");
  });
});
