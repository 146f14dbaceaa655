// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { renderReadView } from "./renderReadView";

function view(page: string, root = "", pagePath?: string, map?: (path: string) => string): HTMLElement {
  const container = document.createElement("div");
  container.innerHTML = renderReadView(page, root, pagePath, map);
  return container;
}

const anchorsOf = (element: Element) =>
  [...element.querySelectorAll(".wiki-anchor")].map((span) => [span.getAttribute("data-block-id"), span.textContent]);

describe("renderReadView", () => {
  it("shows no trace of front matter", () => {
    const shown = view("---\ntitle: Secret\n---\n# First\n");
    expect(shown.firstElementChild?.outerHTML).toBe("<h1>First</h1>");
    expect(shown.textContent).not.toContain("Secret");
  });

  it.each([
    ["| a | b |\n| --- | --- |\n| 1 | 2 ^b-abc12345 |", "table"],
    ["| a | b | ^b-abc12345\n| --- | --- |\n| 1 | 2 |", "table"],
    ["| a |\n| - |\n| 1 ^b-abc12345 |", "table"],
  ])("moves a table's anchor out of its cells: %j", (page) => {
    const shown = view(page);
    const table = shown.querySelector("table")!;
    expect(table.textContent).not.toContain("^");
    expect(anchorsOf(shown)).toEqual([["b-abc12345", "^b-abc12345"]]);
  });

  it.each([
    ["| a | b |\n| --- | --- |\n| 1 | 2 |\n^b-abc12345", "table"],
    ["```js\nx\n```\n^b-abc12345", "pre"],
    ["    x\n^b-abc12345", "pre"],
    ["$$\nx\n$$\n^b-abc12345", "div.wiki-math"],
    ["$$ x $$\n^b-abc12345", "div.wiki-math"],
  ])("shows the anchor line under a block as that block's anchor: %j", (page, selector) => {
    const shown = view(page);
    const block = shown.querySelector(selector)!;
    expect(block.textContent).not.toContain("^");
    // A table's anchor is a paragraph of its own right after it; the others follow inline.
    const next = block.nextElementSibling!;
    expect(next.matches(".wiki-anchor") || next.firstElementChild?.matches(".wiki-anchor")).toBe(true);
    expect(anchorsOf(shown)).toEqual([["b-abc12345", "^b-abc12345"]]);
    expect(shown.querySelectorAll("tr")).toHaveLength(selector === "table" ? 2 : 0);
  });

  it.each([
    ["$$ x^2 $$ ^b-abc12345", "b-abc12345"],
    ["$$ ^b-open\nx\n$$ ^b-close", "b-close"],
    ["```math ^b-abc12345\nx\n```", "b-abc12345"],
    ["$$x^2$$", undefined],
  ])("shows a formula box: %j", (page, anchor) => {
    const shown = view(page);
    const box = shown.querySelector("div.wiki-math")!;
    expect(box.querySelector(".katex-display")).not.toBeNull();
    expect(anchorsOf(shown)).toEqual(anchor ? [[anchor, "^" + anchor]] : []);
  });

  it("shows an unclosed formula fence as text and reads the lines after it", () => {
    const shown = view("$$\n# Heading");
    expect(shown.querySelector(".wiki-math")).toBeNull();
    expect(shown.querySelector("p")?.textContent).toBe("$$");
    expect(shown.querySelector("h1")?.textContent).toBe("Heading");
  });

  it("leaves a formula fence inside code as code", () => {
    const shown = view("```\n$$\nx\n$$\n```");
    expect(shown.querySelector(".wiki-math")).toBeNull();
    expect(shown.querySelector("pre code")?.textContent).toBe("$$\nx\n$$");
  });

  it.each([
    ["$a<b$", 1, ""],
    ["$5 and $6", 0, "$5 and $6"],
    ["$ x$ and $x $", 0, "$ x$ and $x $"],
    ["$a$$b$", 1, "$b$"],
    ["cost \\\\$x$ here", 0, "cost \\$x$ here"],
  ])("finds inline formulas in %j", (page, formulas, rest) => {
    const paragraph = view(page).querySelector("p")!;
    const spans = [...paragraph.querySelectorAll("span.wiki-inline-math")];
    expect(spans).toHaveLength(formulas);
    spans.forEach((span) => expect(span.querySelector(".katex")).not.toBeNull());
    spans.forEach((span) => span.remove());
    expect(paragraph.textContent).toBe(rest);
  });

  it("makes references, embeds, page links and anchors clickable, with their targets escaped once", () => {
    const shown = view(
      "See ((b-abc12345)) and ^b-mid here, ![[diagram.PNG?raw=1]], ![[pages/x.md]], [[pages/x.md#^b-abc12345]] and [[Tom's notes & more]] #topic",
    );
    expect(shown.querySelector(".wiki-block-ref")?.getAttribute("data-block-id")).toBe("b-abc12345");
    expect(shown.querySelector(".wiki-block-ref")?.textContent).toBe("((b-abc12345))");
    const image = shown.querySelector("img")!;
    expect([image.getAttribute("src"), image.getAttribute("alt")]).toEqual(["diagram.PNG?raw=1", "diagram"]);
    const embed = shown.querySelector(".wiki-embed")!;
    expect(embed.getAttribute("data-target")).toBe("pages/x.md");
    expect(embed.firstChild?.textContent).toBe("!");
    expect(embed.querySelector(".wiki-page-link")?.getAttribute("data-target")).toBe("pages/x.md");
    const links = [...shown.querySelectorAll(":scope .wiki-page-link")].map((link) => link.getAttribute("data-target"));
    expect(links).toEqual(["pages/x.md", "pages/x.md#^b-abc12345", "Tom's notes & more"]);
    const blockLink = shown.querySelectorAll(".wiki-page-link")[1];
    expect(blockLink.querySelector(".wiki-anchor")?.getAttribute("data-block-id")).toBe("b-abc12345");
    expect(shown.textContent).toContain("[[Tom's notes & more]]");
    expect(shown.textContent).toContain("#topic");
    expect(anchorsOf(shown).map(([id]) => id)).toEqual(["b-mid", "b-abc12345"]);
  });

  it.each([
    ["JSON", "hljs language-JSON", "hljs-attr"],
    ["foo", "hljs language-foo", undefined],
    ["", "hljs", undefined],
  ])("highlights code in %j", (language, classes, token) => {
    const code = view("```" + language + '\n{"a": 1}\n```').querySelector("pre > code")!;
    expect(code.className).toBe(classes);
    if (token) expect(code.querySelector("." + token)).not.toBeNull();
    expect(code.textContent).toBe('{"a": 1}');
  });

  it("follows a code block with its meta anchor", () => {
    const shown = view("```json ^b-abc12345\n{}\n```");
    expect(shown.querySelector("pre + .wiki-anchor")?.getAttribute("data-block-id")).toBe("b-abc12345");
  });

  it.each([
    ["> [!WARNING] Disk almost full", "warning", "Warning", "Disk almost full"],
    ["> [!todo] *a* `b` [c](d)\n> next ^b-abc12345", "todo", "Todo", "a b cnext"],
  ])("shows a callout: %j", (page, kind, label, text) => {
    const callout = view(page).querySelector(".wiki-callout-block")!;
    expect(callout.classList.contains("wiki-callout-" + kind)).toBe(true);
    expect(callout.querySelector(".wiki-callout-kind")?.textContent).toBe(label);
    expect(callout.querySelector(".wiki-callout-content")?.textContent).toBe(text);
  });

  it("leaves a quote with an unknown callout kind a quote", () => {
    const shown = view("> [!tip] x");
    expect(shown.querySelector("blockquote")).not.toBeNull();
    expect(shown.querySelector(".wiki-callout-block")).toBeNull();
  });

  it.each([
    ["source:: direct_extract\nnote:: remember", [["source", "direct_extract"], ["note", "remember"]]],
    [
      "source:: llm_generated\nconfidence:: 0.9\nreviewer_name:: Ann\nmore\nnote:: *n* ^b-abc12345",
      [["source", "llm_generated"], ["confidence", "0.9"], ["reviewer_name", "Ann\nmore"], ["note", "n"]],
    ],
  ])("shows a provenance box: %j", (page, rows) => {
    const shown = view(page);
    const box = shown.querySelector("section.wiki-provenance-read")!;
    expect(box.querySelector(".wiki-provenance-title")?.textContent).toBe("Provenance");
    const shownRows = [...box.querySelectorAll(".wiki-provenance-row")].map((row) => [
      row.querySelector("dt")?.textContent,
      row.querySelector("dd")?.innerHTML.replace(/<br>/g, "\n"),
    ]);
    expect(shownRows).toEqual(rows);
  });

  it("leaves a lone property line a paragraph", () => {
    expect(view("status:: done").querySelector("p")?.textContent).toBe("status:: done");
  });

  it("starts a task item with a disabled checkbox", () => {
    const box = view("- [x] done").querySelector("li > input")!;
    expect([box.getAttribute("type"), box.hasAttribute("disabled"), box.hasAttribute("checked")]).toEqual(["checkbox", true, true]);
  });

  it("marks web links and shows nothing for reference links and footnotes", () => {
    const shown = view("[web](HTTPS://x.org) [local](pages/a.md) [ref][r] note[^1]\n\n[r]: https://r.org\n[^1]: footnote");
    const links = [...shown.querySelectorAll("a")].map((a) => [a.getAttribute("href"), a.className]);
    expect(links).toEqual([
      ["HTTPS://x.org", "wiki-external-link"],
      ["pages/a.md", ""],
    ]);
    expect(shown.textContent).not.toContain("footnote");
  });

  it.each([
    ["img/chart.png", "mapped:/w/pages/img/chart.png"],
    ["/img/chart.png", "mapped:/w/img/chart.png"],
    ["https://x.org/a.png", "mapped:https://x.org/a.png"],
    ["data:image/png;base64,AA", "mapped:data:image/png;base64,AA"],
    ["bad%zz.png", "mapped:/w/pages/bad%zz.png"],
  ])("maps the image address %j", (src, mapped) => {
    const image = view(`![c](${src})`, "/w", "pages/topic.md", (path) => "mapped:" + path).querySelector("img")!;
    expect(image.getAttribute("src")).toBe(mapped);
    expect(image.getAttribute("alt")).toBe("c");
  });

  it("maps an image address as an attribute, so a mapped address never becomes markup", () => {
    const shown = view("![c](a.png)", "/w", "p.md", () => '"><script>alert(1)</script>');
    expect(shown.querySelector("script")).toBeNull();
    expect(shown.querySelector("img")?.getAttribute("src")).toBe('"><script>alert(1)</script>');
  });

  it("removes scripts and event handlers from raw HTML and keeps plain formatting", () => {
    const shown = view('<b onclick="x()">bold</b><script>alert(1)</script>\n\n<img src="a.png" onerror="alert(2)">');
    expect(shown.querySelector("script")).toBeNull();
    expect(shown.querySelector("b")?.hasAttribute("onclick")).toBe(false);
    expect(shown.querySelector("b")?.textContent).toBe("bold");
    expect(shown.querySelector("img")?.hasAttribute("onerror")).toBe(false);
  });

  it.each([
    ["an ampersand & and <angle> brackets.", "an ampersand & and <angle> brackets."],
    ["<angle> brackets\n\nafter", "<angle> brackets"],
    ["x <my-tag>y</my-tag> z", "x <my-tag>y</my-tag> z"],
    ["- item <Angle attr=1>", "item <Angle attr=1>"],
    ["<div>\n<angle>\n</div>", "<div><angle></div>"],
  ])("shows a name in angle brackets that is no tag as written: %j", (page, text) => {
    const shown = view(page);
    expect(shown.firstElementChild?.textContent).toBe(text);
  });

  it.each([
    ["a <b>bold</b> word", "b", "bold"],
    ["<table>\n<tr><td>cell</td></tr>\n</table>", "td", "cell"],
    ["x <math><mi>y</mi></math>", "mi", "y"],
    ['<svg><circle r="1"></circle><title>drawn</title></svg>', "title", "drawn"],
  ])("keeps raw HTML made of tags as markup: %j", (page, selector, text) => {
    expect(view(page).querySelector(selector)?.textContent).toBe(text);
  });

  it.each(["", "$$", "| |\n|", "[[", "![[]]", "((b-))", "$\\$", "\uE0000\uE001 text", "> [!note]", "```"])(
    "never fails on %j",
    (page) => {
      expect(typeof renderReadView(page)).toBe("string");
    },
  );

  it("takes nothing from an unclosed [[ into the link after it", () => {
    const shown = view("An unclosed [[ bracket. See [[b]] here, ![[x [[c]] and [[[d]]].");
    const links = [...shown.querySelectorAll(".wiki-page-link")].map((link) => link.getAttribute("data-target"));
    expect(links).toEqual(["b", "c", "d"]);
    expect(shown.querySelectorAll(".wiki-embed")).toHaveLength(0);
  });

  it("keeps a page's private-use characters from reaching generated markup", () => {
    const shown = view("[[x]] \uE0000\uE001");
    expect(shown.querySelectorAll(".wiki-page-link")).toHaveLength(1);
    expect(shown.textContent).toContain("\uFFFD0\uFFFD");
  });
});
