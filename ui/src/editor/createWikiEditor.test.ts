// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { createWikiEditor } from "./createWikiEditor";

describe("createWikiEditor", () => {
  it("holds a block the editor refuses as raw Markdown, and a save writes its loaded text back", () => {
    const page = "| a | b |\n| --- | --- |\n| 1 | 2 ^b-tttttttt |\n\nafter ^b-aaaaaaaa\n";
    const { blocks, sourceById } = parseWikiMarkdown(page);
    // A row without cells is what the editor cannot hold.
    const refused = { ...blocks[0], content: { type: "tableContent", rows: [{ cells: [] }] } } as EditorBlock;
    const editor = createWikiEditor([refused, blocks[1]], sourceById);
    expect(editor.document.map((block) => [block.id, block.type])).toEqual([
      ["b-tttttttt", "wikiRawMarkdown"],
      ["b-aaaaaaaa", "paragraph"],
    ]);
    expect(serializeWikiBlocks(editor.document as EditorBlock[], sourceById)).toBe(page);
  });

});
