import { describe, expect, it } from "vitest";
import type { EditorBlock } from "./blockTypes";
import { reattachFrontMatter } from "./frontMatter";
import { serializeBlock, serializeWikiBlocks } from "./fromBlocks";
import { parseWikiMarkdown } from "./toBlocks";

// The one block a page of one construct opens as, without the text that ties it to the page.
function only(markdown: string, root = "", page?: string): EditorBlock {
  const { blocks } = parseWikiMarkdown(markdown, root, page);
  expect(blocks).toHaveLength(1);
  return blocks[0];
}

describe("reading each construct", () => {
  it.each<[string, string, Partial<EditorBlock>]>([
    ["heading, own anchor", "# Title ^b-abc12345", { id: "b-abc12345", type: "heading", props: { level: 1 }, content: "Title" }],
    ["level-5 heading", "##### Deep", { type: "heading", props: { level: 3 }, content: "Deep" }],
    ["paragraph", "Some *text* ^b-p", { id: "b-p", type: "paragraph", content: [{ type: "text", text: "Some " }, { type: "text", text: "text", styles: { italic: true } }] }],
    ["fenced code with meta anchor", "```json ^b-c\n{}\n```", { id: "b-c", type: "codeBlock", props: { language: "json" }, content: "{}" }],
    ["code without language", "```\nx\n```", { type: "codeBlock", props: { language: "text" }, content: "x" }],
    ["math code", "```math\nx^2\n```", { type: "wikiFormula", content: "x^2" }],
    ["display formula", "$$\nE = mc^2\n$$ ^b-f", { id: "b-f", type: "wikiFormula", content: "E = mc^2" }],
    ["formula anchored on its opening fence", "$$ ^b-open\nx\n$$", { id: "b-open", type: "wikiFormula", content: "x" }],
    ["callout", "> [!WARNING] Disk almost full ^b-w", { id: "b-w", type: "wikiCallout", props: { kind: "warning" }, content: "Disk almost full" }],
    ["quote", "> quoted\n> lines", { type: "quote", content: "quoted\nlines" }],
    ["property", "status:: **done** ^b-s", { id: "b-s", type: "wikiProperty", props: { key: "status" }, content: [{ type: "text", text: "done", styles: { bold: true } }] }],
    ["attachment link", "[report](files/r.pdf) ^b-a", { id: "b-a", type: "wikiAttachment", props: { name: "report", path: "files/r.pdf" } }],
    ["attachment without label", "[](files/r.pdf)", { type: "wikiAttachment", props: { name: "r.pdf", path: "files/r.pdf" } }],
    ["web link stays a paragraph", "[site](https://example.org)", { type: "paragraph" }],
    ["raw HTML", "<div>x</div>", { type: "wikiRawMarkdown", props: { raw: "<div>x</div>" } }],
    ["thematic break", "***", { type: "wikiRawMarkdown", props: { raw: "***" } }],
    ["footnote definition", "[^1]: note", { type: "wikiRawMarkdown", props: { raw: "[^1]: note" } }],
  ])("%s", (_, markdown, expected) => {
    expect(only(markdown)).toMatchObject(expected);
  });

  it("reads an image with its path resolved and kept as written", () => {
    const block = only("![Chart](img/a%20b.png) ^b-i", "C:\\wiki\\", "pages/sub/t.md");
    expect(block).toMatchObject({
      id: "b-i",
      type: "image",
      props: { url: "C:/wiki/pages/sub/img/a b.png", caption: "Chart", name: "img/a%20b.png", showPreview: true },
    });
    const shown = parseWikiMarkdown("![](x.png)", "/w", "p.md", (path) => `asset://${path}`).blocks[0];
    expect(shown.props?.url).toBe("asset:///w/x.png");
  });

  it("reads a list item per block, with task state and children", () => {
    const { blocks } = parseWikiMarkdown("3. three ^b-n\n4. four\n\n- [x] done ^b-t\n- parent\n\n  - child ^b-c\n");
    expect(blocks).toMatchObject([
      { id: "b-n", type: "numberedListItem", content: "three" },
      { type: "numberedListItem", content: "four" },
      { id: "b-t", type: "checkListItem", props: { checked: true }, content: "done" },
      { type: "bulletListItem", content: "parent", children: [{ id: "b-c", type: "bulletListItem", content: "child" }] },
    ]);
  });

  it("reads a table with alignments and its anchor taken from the last cell", () => {
    const block = only("| a | b |\n| :-: | --: |\n| 1 | **2** ^b-t |");
    expect(block.id).toBe("b-t");
    const rows = (block.content as { rows: { cells: { content: unknown; props: { textAlignment: string } }[] }[] }).rows;
    expect(rows.map((row) => row.cells.map((cell) => cell.content))).toEqual([
      ["a", "b"],
      ["1", [{ type: "text", text: "2", styles: { bold: true } }]],
    ]);
    expect(rows[0].cells.map((cell) => cell.props.textAlignment)).toEqual(["center", "right"]);
  });

  it("absorbs plain paragraphs after a provenance paragraph into its note", () => {
    const { blocks } = parseWikiMarkdown("source:: llm_generated\nnote:: first\n\nsecond\n\nthird ^b-p\n\nstatus:: done\n");
    expect(blocks).toMatchObject([
      { id: "b-p", type: "wikiProvenance", props: { source: "llm_generated" }, content: "first\n\nsecond\n\nthird" },
      { type: "wikiProperty", props: { key: "status" } },
    ]);
  });

  it("stops a provenance note at the block's own anchor", () => {
    const { blocks } = parseWikiMarkdown("source:: direct_extract\nnote:: first ^b-p\n\nPlain ^b-q\n");
    expect(blocks).toMatchObject([
      { id: "b-p", type: "wikiProvenance", content: "first" },
      { id: "b-q", type: "paragraph", content: "Plain" },
    ]);
  });

  it.each(["", "\n\n", "---\ntitle: x\n---\n"])("opens %j as one empty paragraph", (page) => {
    const { blocks, sourceById } = parseWikiMarkdown(page);
    expect(blocks).toEqual([{ type: "paragraph", content: "", children: [] }]);
    expect(reattachFrontMatter(page, serializeWikiBlocks(blocks, sourceById))).toBe(page);
  });

  it.each(["[broken](x", "![img](", "$$ x", "key :: value", "<", "> [!", "| a |", "```\nunclosed", "\u0000\uFFFF\uD800"])(
    "never fails on %j",
    (page) => {
      const { blocks, sourceById } = parseWikiMarkdown(page);
      expect(serializeWikiBlocks(blocks, sourceById)).toBe(page);
    },
  );

  it("gives every block a unique id, yet writes each block's own anchor", () => {
    const page = "same ^b-twice\n\nsame ^b-twice\n\n<br>\n\n<br>\n\n- x\n\n  - nested ^b-twice\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    const ids: string[] = [];
    const collect = (block: EditorBlock) => {
      if (block.id) ids.push(block.id);
      block.children?.forEach(collect);
    };
    blocks.forEach(collect);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.filter((id) => id.startsWith("b-"))).toEqual(["b-twice"]);
    expect(serializeWikiBlocks(blocks, {})).not.toContain("dup");
    // Edited, each copy still carries the page's anchor, never the editor's id.
    const edited = blocks.map((block) => (block.type === "paragraph" ? { ...block, content: "changed" } : block));
    expect(serializeWikiBlocks(edited, sourceById)).toBe(
      "changed ^b-twice\n\nchanged ^b-twice\n\n<br>\n\n<br>\n\n- x\n\n  - nested ^b-twice\n",
    );
  });
});

describe("an anchor line under a block", () => {
  it.each<[string, string, Partial<EditorBlock>]>([
    ["table", "| a | b |\n| --- | --- |\n| 1 | 2 |\n^b-t", { id: "b-t", type: "table" }],
    ["fenced code", "```js\nx\n```\n^b-c", { id: "b-c", type: "codeBlock", content: "x" }],
    ["tilde fence", "~~~\nx\n~~~\n^b-c", { id: "b-c", type: "codeBlock", content: "x" }],
    ["indented code", "    x\n^b-c", { id: "b-c", type: "codeBlock", content: "x" }],
    ["display formula", "$$\nx^2\n$$\n^b-f", { id: "b-f", type: "wikiFormula", content: "x^2" }],
    ["one-line formula", "$$ x^2 $$\n^b-f", { id: "b-f", type: "wikiFormula", content: "x^2" }],
    ["image", "![a](x.png)\n^b-i", { id: "b-i", type: "image" }],
  ])("is the anchor of a %s and never a row or a paragraph of its own", (_, page, expected) => {
    const { blocks, sourceById } = parseWikiMarkdown(page + "\n");
    expect(blocks).toHaveLength(1);
    expect(blocks[0]).toMatchObject(expected);
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page + "\n");
  });

  it("keeps the table's rows as they are", () => {
    const block = only("| a | b |\n| --- | --- |\n| 1 | 2 |\n^b-t\n");
    const rows = (block.content as { rows: { cells: { content: unknown }[] }[] }).rows;
    expect(rows.map((row) => row.cells.map((cell) => cell.content))).toEqual([["a", "b"], ["1", "2"]]);
  });

  it("stands alone under a block that has an anchor already, and is written back in place", () => {
    const page = "```js ^b-own\nx\n```\n^b-more\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    expect(blocks).toMatchObject([{ id: "b-own", type: "codeBlock" }, { id: "b-more", type: "paragraph", content: "" }]);
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page);
  });

  it("goes to the last block of a list whose item ends in code", () => {
    const page = "- item ^b-i\n\n  ```\n  x\n  ```\n^b-c\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    expect(blocks).toMatchObject([{ id: "b-i", children: [{ id: "b-c", type: "codeBlock" }] }]);
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page);
  });

  it("stays text inside code", () => {
    expect(only("```\n|a|b|\n^b-x\n```\n")).toMatchObject({ type: "codeBlock", content: "|a|b|\n^b-x" });
  });
});

describe("a block whose text is only an anchor", () => {
  it.each<[string, string, Partial<EditorBlock>]>([
    ["bullet", "- ^b-X4KONpmB", { id: "b-X4KONpmB", type: "bulletListItem", content: "" }],
    ["numbered item", "1. ^b-n", { id: "b-n", type: "numberedListItem", content: "" }],
    ["task", "- [ ] ^b-t", { id: "b-t", type: "checkListItem", content: "" }],
    ["heading", "# ^b-h", { id: "b-h", type: "heading", content: "" }],
    ["paragraph", "^b-p", { id: "b-p", type: "paragraph", content: "" }],
    ["quote", "> ^b-q", { id: "b-q", type: "quote", content: "" }],
  ])("is an empty %s with that id, written back unchanged", (_, page, expected) => {
    const { blocks, sourceById } = parseWikiMarkdown(page + "\n");
    expect(blocks).toMatchObject([expected]);
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page + "\n");
  });

  it("keeps its id once text is typed into it", () => {
    const { blocks, sourceById } = parseWikiMarkdown("- ^b-X4KONpmB\n");
    blocks[0] = { ...blocks[0], content: "hello" };
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("- hello ^b-X4KONpmB\n");
  });
});

describe("serializeBlock", () => {
  const inline = (text: string) => [{ type: "text", text }];
  it.each<[string, EditorBlock, string]>([
    ["heading", { id: "b-h", type: "heading", props: { level: 9 }, content: inline("T") as never }, "###### T ^b-h"],
    ["editor ids are no anchors", { id: "0f3a-uuid", type: "paragraph", content: "p" }, "p"],
    ["anchor in the text wins", { id: "b-own", type: "paragraph", content: "p ^b-text" }, "p ^b-text"],
    ["empty paragraph", { id: "b-e", type: "paragraph", content: "  " }, ""],
    ["numbered item", { type: "numberedListItem", content: "n" }, "1. n"],
    ["check item", { type: "checkListItem", props: { checked: false }, content: "t" }, "- [ ] t"],
    ["toggle item as bullet", { type: "toggleListItem", content: "t", children: [{ type: "paragraph", content: "c" }] }, "- t\n\nc"],
    ["code keeps a caret of its own", { id: "b-c", type: "codeBlock", props: { language: "js" }, content: "x ^b-not" }, "```js ^b-c\nx ^b-not\n```"],
    ["empty code", { type: "codeBlock", props: { language: "" }, content: "" }, "```\n\n```"],
    ["table", { id: "b-t", type: "table", content: { type: "tableContent", rows: [{ cells: ["a", "b|c"] }, { cells: ["1\n2"] }] } }, "| a | b\\|c |\n| --- | --- |\n| 1<br>2 |  ^b-t |"],
    ["table without rows", { type: "table", content: { type: "tableContent", rows: [] } }, ""],
    ["image", { type: "image", props: { name: "img/a.png", url: "asset://x", caption: "" } }, "![a](img/a.png)"],
    ["image without target", { type: "image", props: { name: "", url: "", caption: "c" } }, ""],
    ["formula", { id: "b-f", type: "wikiFormula", content: "x^2\n^b-own" }, "$$\nx^2\n$$ ^b-own"],
    ["property", { type: "wikiProperty", props: { key: " " }, content: "v" }, "property:: v"],
    ["callout", { id: "b-k", type: "wikiCallout", props: { kind: "todo" }, content: "a\nb" }, "> [!todo] a\n> b ^b-k"],
    ["empty callout", { type: "wikiCallout", props: { kind: "" }, content: "" }, "> [!note]"],
    ["provenance", { type: "wikiProvenance", props: { source: "", modelId: "m", extraProps: " x:: 1 " }, content: "n" }, "source:: direct_extract\nmodel_id:: m\nx:: 1\nnote:: n"],
    ["attachment", { id: "b-a", type: "wikiAttachment", props: { name: "", path: " files/r.pdf " } }, "[r.pdf](files/r.pdf) ^b-a"],
    ["file as attachment link", { type: "file", props: { name: "", url: "files/a.zip" } }, "[a.zip](files/a.zip)"],
    ["divider", { type: "divider" }, "***"],
    ["raw Markdown", { id: "b-r", type: "wikiRawMarkdown", props: { raw: "<hr>  \n" } }, "<hr>"],
    ["quote", { id: "b-q", type: "quote", content: "a\nb" }, "> a\n> b ^b-q"],
    ["nested list", { type: "bulletListItem", content: "a", children: [{ type: "bulletListItem", content: "b", children: [{ type: "numberedListItem", content: "c" }] }] }, "- a\n\n  - b\n\n    1. c"],
    ["nested numbered list", { type: "numberedListItem", content: "a", children: [{ type: "numberedListItem", content: "b", children: [{ type: "bulletListItem", content: "c" }] }] }, "1. a\n\n   1. b\n\n      - c"],
  ])("%s", (_, block, markdown) => expect(serializeBlock(block)).toBe(markdown));
});

describe("the round-trip rule", () => {
  // A block the editor made, with no text of the page behind it.
  const fresh = (content: string, type = "bulletListItem"): EditorBlock => ({ id: `new-${content}`, type, content, children: [] });

  it.each([
    ["an asterisk list item", "* starred ^b-a"],
    ["a level-4 heading", "#### Four ^b-h"],
    ["a callout in capitals", "> [!WARNING] Careful ^b-w"],
    ["a provenance anchor on the first line", "source:: x\nnote:: n ^b-p\n\nmore"],
  ])("writes %s back as loaded while unchanged", (_, page) => {
    const { blocks, sourceById } = parseWikiMarkdown(page + "\n");
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page + "\n");
  });

  it("writes an edited block as loaded outside the edit and leaves its neighbours as loaded", () => {
    const page = "#### Four ^b-h\n\n* item ^b-a\n\n3. three ^b-n\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    blocks[2] = { ...blocks[2], content: "edited" };
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("#### Four ^b-h\n\n* item ^b-a\n\n3. edited ^b-n\n");
    blocks[0] = { ...blocks[0], content: "Five" };
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("#### Five ^b-h\n\n* item ^b-a\n\n3. edited ^b-n\n");
  });

  it("keeps the anchor line of code with its block, read and edited", () => {
    const pages = [
      "    a\n^b-aaaaaaaa\n\n    b\n^b-bbbbbbbb\n",
      "    a\n^b-aaaaaaaa\n\npara ^b-bbbbbbbb\n",
      "```py\na\n```\n^b-aaaaaaaa\n\npara ^b-bbbbbbbb\n",
    ];
    for (const page of pages) {
      const { blocks, sourceById } = parseWikiMarkdown(page);
      expect(blocks.map((block) => [block.id, block.type])).toEqual([
        ["b-aaaaaaaa", "codeBlock"],
        ["b-bbbbbbbb", blocks[1].type],
      ]);
      expect(serializeWikiBlocks(blocks, sourceById)).toBe(page);
      const edited = [{ ...blocks[0], content: "a edited" }, blocks[1]];
      const saved = serializeWikiBlocks(edited, sourceById);
      expect(parseWikiMarkdown(saved).blocks.map((block) => [block.id, block.content])).toEqual([
        ["b-aaaaaaaa", "a edited"],
        ["b-bbbbbbbb", blocks[1].content],
      ]);
      expect(saved.endsWith(page.slice(page.indexOf("\n\n")))).toBe(true);
    }
  });

  it("writes nested numbered items so that they read back nested", () => {
    const { blocks } = parseWikiMarkdown("1. a ^b-a\n");
    blocks[0].children = [{ type: "numberedListItem", content: "b", children: [] }];
    const page = serializeWikiBlocks(blocks, {});
    expect(parseWikiMarkdown(page).blocks).toMatchObject([{ id: "b-a", children: [{ type: "numberedListItem", content: "b" }] }]);
  });

  it("writes an edited item at the indent the page gave it, so its neighbours keep their nesting", () => {
    const page = "1. a ^b-a\n\n  1. b ^b-b\n\n    1. c ^b-c\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    const edited = blocks.map((block) => (block.id === "b-b" ? { ...block, content: "edited" } : block));
    const saved = serializeWikiBlocks(edited, sourceById);
    expect(saved).toBe(page.replace("1. b", "1. edited"));
    const shape = (text: string) => parseWikiMarkdown(text).blocks.map((block) => [block.id, block.children?.length]);
    expect(shape(saved)).toEqual(shape(page));
  });

  it("writes a new block without an anchor", () => {
    const { blocks, sourceById } = parseWikiMarkdown("a ^b-a\n");
    blocks.push({ id: "4c1e-editor", type: "paragraph", content: "new" });
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("a ^b-a\n\nnew\n");
  });

  it("keeps a table's text when the editor lost its rows", () => {
    const page = "| a | b |\n| --- | --- |\n| 1 | 2 ^b-t |";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    const emptied = { ...blocks[0], content: { type: "tableContent", rows: [] } } as EditorBlock;
    expect(serializeWikiBlocks([emptied], sourceById)).toBe(page);
  });

  it.each([
    ["several property lines", "type:: [[Feature]]\nplatforms:: [[All Platforms]]\ndescription:: A thing\n", [["type", "[[Feature]]"], ["platforms", "[[All Platforms]]"], ["description", "A thing"]]],
    ["a source that is no provenance", "source:: 20261218_023051_import-test.html\nsource_doc:: raw/x.html\n", [["source", "20261218_023051_import-test.html"], ["source_doc", "raw/x.html"]]],
  ])("opens %s as one property block a line and writes them back as they were", (_, page, properties) => {
    const { blocks, sourceById } = parseWikiMarkdown(page);
    expect(blocks.map((block) => [block.type, block.props?.key, block.content])).toEqual(
      properties.map(([key, value]) => ["wikiProperty", key, value]),
    );
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(page);
    blocks[1] = { ...blocks[1], content: "edited" };
    const lines = page.split("\n");
    lines[1] = lines[1].replace(/:: .*/, ":: edited");
    expect(serializeWikiBlocks(blocks, sourceById)).toBe(lines.join("\n"));
  });

  it("writes a new or moved block in the style of its place", () => {
    const page = "* a\n\t* b\n\t* c\n\n6. six\n7. seven\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    blocks[0].children!.splice(1, 0, fresh("new"));
    blocks.push(fresh("eight", "numberedListItem"));
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("* a\n\t* b\n\t* new\n\t* c\n\n6. six\n7. seven\n8. eight\n");
    // Moved up a level, an item takes the indentation and marker of its new siblings.
    const moved = blocks[0].children!.pop()!;
    blocks.splice(1, 0, moved);
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("* a\n\t* b\n\t* new\n* c\n\n6. six\n7. seven\n8. eight\n");
  });

  it("writes an item of two lines moved under the item above and back as it was", () => {
    const page = "* a\n* b\n  more\n";
    const loaded = parseWikiMarkdown(page);
    const indented = serializeWikiBlocks([{ ...loaded.blocks[0], children: [loaded.blocks[1]] }], loaded.sourceById);
    expect(indented).toBe("* a\n  - b\n    more\n");
    const again = parseWikiMarkdown(indented);
    const [a] = again.blocks;
    expect(serializeWikiBlocks([{ ...a, children: [] }, a.children![0]], again.sourceById)).toBe(page);
  });

  it.each([
    ["a block put above it", "_a_ ^b-aaaaaaaa\n\n* x\n", (blocks: EditorBlock[]) => [fresh("new", "paragraph"), ...blocks], "new\n\n_a_ ^b-aaaaaaaa\n\n* x\n"],
    ["moved below the next", "_a_ ^b-aaaaaaaa\n\n* x\n", (blocks: EditorBlock[]) => [blocks[1], blocks[0]], "* x\n\n_a_ ^b-aaaaaaaa\n"],
    ["an item moved below the next", "* _a_ ^b-aaaaaaaa\n  * _c_\n* b\n", (blocks: EditorBlock[]) => [blocks[1], blocks[0]], "* b\n* _a_ ^b-aaaaaaaa\n  * _c_\n"],
    // The stand-in of a block the editor refused.
    ["a block put above its stand-in", "_a_\n\nb\n", (blocks: EditorBlock[]) => [fresh("new", "paragraph"), { ...blocks[0], type: "wikiRawMarkdown", props: { raw: "_a_" } }, blocks[1]], "new\n\n_a_\n\nb\n"],
  ])("keeps the page's first block as loaded with %s", (_, page, change, saved) => {
    const { blocks, sourceById } = parseWikiMarkdown(page);
    expect(serializeWikiBlocks(change(blocks), sourceById)).toBe(saved);
  });

  it("writes an empty page back empty, and blocks of no page with one line end", () => {
    const { blocks, sourceById } = parseWikiMarkdown("");
    expect(serializeWikiBlocks(blocks, sourceById)).toBe("");
    expect(serializeWikiBlocks(blocks)).toBe("\n");
  });
});
