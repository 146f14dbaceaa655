// @vitest-environment jsdom
import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { indexBlockLookups } from "./blockLookup";
import { wikiEditorSchema, type WikiEditor } from "./schema";

const page = [
  "# Title ^b-aaaaaaaa",
  "",
  "- item ^b-bbbbbbbb",
  "  - nested item ^b-cccccccc",
  "",
  "> a quote ^b-dddddddd",
  "",
  "last ^b-eeeeeeee",
  "",
].join("\n");

function editorOf(markdown: string): WikiEditor {
  const { blocks } = parseWikiMarkdown(markdown);
  return BlockNoteEditor.create({ schema: wikiEditorSchema, initialContent: blocks as never }) as WikiEditor;
}

describe("indexBlockLookups", () => {
  // The walk answers the first look-up in a version of the document, the
  // index every later one; both must give what the walk alone gives.
  it("finds what the walk finds, in every version of the document", () => {
    const plain = editorOf(page);
    const indexed = editorOf(page);
    indexBlockLookups(indexed);
    const ids = ["b-aaaaaaaa", "b-cccccccc", "b-dddddddd", "b-eeeeeeee", "b-missing0", "b-bbbbbbbb"];
    const edits: ((editor: WikiEditor) => void)[] = [
      () => {},
      (editor) => editor.updateBlock("b-dddddddd", { content: "another quote" } as never),
      (editor) => editor.removeBlocks(["b-cccccccc"]),
      (editor) => editor.insertBlocks([{ id: "b-ffffffff", type: "paragraph", content: "new" }] as never, "b-aaaaaaaa", "after"),
    ];
    for (const edit of edits) {
      edit(plain);
      edit(indexed);
      for (let round = 0; round < 2; round++) {
        for (const id of [...ids, "b-ffffffff"]) {
          expect(indexed.getBlock(id), id).toEqual(plain.getBlock(id));
          expect(indexed.getBlock({ id }), id).toEqual(plain.getBlock(id));
        }
      }
    }
  });
});
