// @vitest-environment jsdom
// Pages through a real, unmounted editor made with the wiki's schema: what
// the editor normalises must not change a page nobody edited.
import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { reattachFrontMatter } from "../dialect/frontMatter";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { wikiEditorSchema } from "./schema";

function openInEditor(page: string) {
  const parsed = parseWikiMarkdown(page, "/wiki", "pages/p.md");
  const editor = BlockNoteEditor.create({ schema: wikiEditorSchema, initialContent: parsed.blocks as never });
  const save = () => reattachFrontMatter(page, serializeWikiBlocks(editor.document as EditorBlock[], parsed.sourceById));
  return { editor, save };
}

const fixtures: Record<string, string> = {
  "every construct":
    "# Title ^b-aaaaaaaa\n\n#### Deep heading ^b-bbbbbbbb\n\nText with **bold**, *it*, ~~gone~~, `code`, [a link](pages/x.md) and $x^2$. ^b-cccccccc\n\n" +
    "* star item ^b-dddddddd\n\n- parent ^b-eeeeeeee\n\n  - child ^b-ffffffff\n\n3. three ^b-gggggggg\n\n- [x] done ^b-hhhhhhhh\n\n" +
    "> quoted ^b-iiiiiiii\n\n> [!WARNING] Disk almost full ^b-jjjjjjjj\n\n```js ^b-kkkkkkkk\nconst a = 1;\n```\n\n" +
    "$$\n\\int_0^1 x\\,dx\n$$ ^b-llllllll\n\nstatus:: done ^b-mmmmmmmm\n\n[report](files/r.pdf) ^b-nnnnnnnn\n\n![Chart](img/c.png) ^b-oooooooo\n\n" +
    "source:: llm_generated\nmodel_id:: m-1\nnote:: from the model ^b-pppppppp\n\n| a | b |\n| :-- | --: |\n| 1 | 2 ^b-qqqqqqqq |\n\n<div>raw html</div>\n\n---\n",
  "front matter after a byte-order mark": "\uFEFF---\ntitle: T\n---\n\ntext ^b-aaaaaaaa\n",
  "CRLF and front matter": "---\r\ntitle: T\r\n---\r\n\r\nFirst ^b-aaaaaaaa\r\n\r\nSecond ^b-bbbbbbbb\r\n",
  "duplicate anchors": "same ^b-aaaaaaaa\n\nsame ^b-aaaaaaaa\n\n<br>\n\n<br>\n",
  "pipes inside code": "```\n|a|b|\n|c|d|\n```\n\n    |e|f|\n    |g|h|\n\nafter ^b-aaaaaaaa\n",
  "anchor lines under blocks":
    "| a | b |\n| --- | --- |\n| 1 | 2 |\n^b-aaaaaaaa\n\n```js\nx\n```\n^b-bbbbbbbb\n\n    indented\n^b-cccccccc\n\n" +
    "$$\nx^2\n$$\n^b-dddddddd\n\n![a](img/a.png)\n^b-eeeeeeee\n",
  "blocks holding only an anchor": "# ^b-aaaaaaaa\n\n- ^b-bbbbbbbb\n\n^b-cccccccc\n\n> ^b-dddddddd\n",
  "a provenance note whose paragraphs end in marks":
    "source:: llm_generated\nnote:: [link](pages/x.md) and `code`\n\n*it* beta ^b-aaaaaaaa\n\nafter ^b-bbbbbbbb\n",
  "formulas with dollars": "Price $a\\$b$ and $\\text{\\$}5$ ^b-aaaaaaaa\n\n$$\nx = \\$1\n$$ ^b-bbbbbbbb\n",
};

describe("a page through the editor", () => {
  it.each(Object.entries(fixtures))("comes back unchanged when untouched: %s", (_, page) => {
    const { save } = openInEditor(page);
    expect(save()).toBe(page);
  });

  it.each(Object.entries(fixtures))("is stable over load, save, load, save: %s", (_, page) => {
    const first = openInEditor(page).save();
    expect(openInEditor(first).save()).toBe(first);
  });

  it("changes only the edited block", () => {
    const page = fixtures["every construct"];
    const { editor, save } = openInEditor(page);
    editor.updateBlock("b-dddddddd", { content: "edited item" });
    editor.updateBlock("b-jjjjjjjj", { props: { kind: "todo" } });
    const expected = page
      .replace("* star item ^b-dddddddd", "* edited item ^b-dddddddd")
      .replace("> [!WARNING] Disk almost full ^b-jjjjjjjj", "> [!todo] Disk almost full ^b-jjjjjjjj");
    expect(save()).toBe(expected);
  });

  it("writes an edited table afresh, its anchor in the last row", () => {
    const { editor, save } = openInEditor("Intro ^b-aaaaaaaa\n\n|a|b|\n|c|d| ^b-tttttttt\n");
    editor.updateBlock("b-tttttttt", {
      content: { type: "tableContent", rows: [{ cells: ["h1", "h2"] }, { cells: ["x|y", "z"] }] } as never,
    });
    expect(save()).toBe("Intro ^b-aaaaaaaa\n\n| h1 | h2 |\n| --- | --- |\n| x\\|y | z ^b-tttttttt |\n");
  });

  it("changes an inline formula through its own node and writes its dollar escaped once", () => {
    const { editor, save } = openInEditor("Sum $x$ here ^b-aaaaaaaa\n");
    const block = editor.getBlock("b-aaaaaaaa")!;
    const content = (block.content as { type: string }[]).map((item) =>
      item.type === "wikiInlineMath" ? { type: "wikiInlineMath", props: { latex: "a$b" } } : item,
    );
    editor.updateBlock(block, { content: content as never });
    const saved = save();
    expect(saved).toBe("Sum $a\\$b$ here ^b-aaaaaaaa\n");
    expect(openInEditor(saved).save()).toBe(saved);
  });

  it("keeps an empty bullet's id once text is typed into it", () => {
    const { editor, save } = openInEditor("# Daily ^b-aaaaaaaa\n\n- ^b-X4KONpmB\n");
    expect(editor.getBlock("b-X4KONpmB")?.content).toEqual([]);
    editor.updateBlock("b-X4KONpmB", { content: "hello" });
    expect(save()).toBe("# Daily ^b-aaaaaaaa\n\n- hello ^b-X4KONpmB\n");
  });

  // An item that is only its marker ends at the blank line below it, so an
  // indented block there is the page's own; once the item has text, the
  // same lines would make that block part of the item.
  it.each([
    ["1.\n\n    code\n^b-cccccccc\n", "1. typed\n\n```text ^b-cccccccc\ncode\n```\n"],
    ["-\n\n    code\n    more\n^b-cccccccc\n", "- typed\n\n```text ^b-cccccccc\ncode\nmore\n```\n"],
    ["-\n\n\tcode\n^b-cccccccc\n", "- typed\n\n```text ^b-cccccccc\ncode\n```\n"],
    ["-\n\n  words ^b-cccccccc\n", "- typed\n\nwords ^b-cccccccc\n"],
    ["-\n\n  - second ^b-cccccccc\n\n    - third\n", "- typed\n\n- second ^b-cccccccc\n\n  - third\n"],
    ["-\n\n  -\n\n    code\n^b-cccccccc\n", "- typed\n\n-\n\n    code\n^b-cccccccc\n"],
    ["10.\n\n   words ^b-cccccccc\n", "10. typed\n\n   words ^b-cccccccc\n"],
  ])("keeps the block below an empty item its own once the item has text: %j", (page, expected) => {
    const { editor, save } = openInEditor(page);
    const below = editor.document.slice(1).map((block) => [block.type, block.content]);
    expect(editor.document[0].content).toEqual([]);
    editor.updateBlock(editor.document[0], { content: "typed" });
    const saved = save();
    expect(saved).toBe(expected);
    const reread = openInEditor(saved).editor.document;
    expect(reread.slice(1).map((block) => [block.type, block.content])).toEqual(below);
  });

  it("writes the neighbours of an edited block with their anchor lines as loaded", () => {
    const page = "| a | b |\n| --- | --- |\n| 1 | 2 |\n^b-tttttttt\n\none ^b-aaaaaaaa\n";
    const { editor, save } = openInEditor(page);
    editor.updateBlock("b-aaaaaaaa", { content: "two" });
    expect(save()).toBe(page.replace("one", "two"));
  });

  it("writes an edited provenance note with its marks closed on their own line", () => {
    const { editor, save } = openInEditor("source:: llm_generated\nnote:: see `code`\n\n**more** ^b-aaaaaaaa\n");
    editor.updateBlock("b-aaaaaaaa", { props: { confidence: "0.9" } });
    const saved = save();
    expect(saved).toBe("source:: llm_generated\nconfidence:: 0.9\nnote:: see `code`\n\n**more** ^b-aaaaaaaa\n");
    expect(openInEditor(saved).save()).toBe(saved);
  });

  it("writes a block inserted in the editor without an anchor", () => {
    const { editor, save } = openInEditor("one ^b-aaaaaaaa\n");
    editor.insertBlocks([{ type: "paragraph", content: "two" }], "b-aaaaaaaa", "after");
    expect(save()).toBe("one ^b-aaaaaaaa\n\ntwo\n");
  });
});
