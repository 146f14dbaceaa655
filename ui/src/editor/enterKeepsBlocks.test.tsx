// @vitest-environment jsdom
// Enter in a mounted wiki editor, pressed as the browser would (the editor's
// key handlers in their order), and what a save then writes.
import { BlockNoteView } from "@blocknote/mantine";
import { cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { createWikiEditor } from "./createWikiEditor";
import type { WikiEditor } from "./schema";

window.matchMedia ??= (query: string) =>
  ({ matches: false, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as never;

afterEach(cleanup);

async function mount(page: string) {
  const { blocks, sourceById } = parseWikiMarkdown(page);
  const editor = createWikiEditor(blocks, sourceById);
  render(<BlockNoteView editor={editor as never} slashMenu={false} />);
  await waitFor(() => expect(editor.prosemirrorView).toBeTruthy());
  const written = () => serializeWikiBlocks(editor.document as EditorBlock[], sourceById);
  return { editor, written };
}

/** Selects `from`..`to` characters into the text of block `id`. */
function select(editor: WikiEditor, id: string, from: number, to = from) {
  editor.setTextCursorPosition(id, "start");
  const start = editor.prosemirrorView!.state.selection.from;
  editor._tiptapEditor.commands.setTextSelection({ from: start + from, to: start + to });
}

function press(editor: WikiEditor, key: string): boolean {
  const view = editor.prosemirrorView!;
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  return view.someProp("handleKeyDown", (handle) => handle(view, event)) ?? false;
}

function typeText(editor: WikiEditor, text: string) {
  const view = editor.prosemirrorView!;
  const { from, to } = view.state.selection;
  view.dispatch(view.state.tr.insertText(text, from, to));
}

const ID = "b-aaaaaaaa";

describe("Enter at the start of a block with text", () => {
  it.each([
    ["a paragraph", `Some text ^${ID}\n`, "new\n"],
    ["a heading", `## Title ^${ID}\n`, "## new\n"],
    ["a bullet item", `- item ^${ID}\n`, "- new\n"],
    ["a numbered item", `1. item ^${ID}\n`, "1. new\n"],
    ["a checked item", `- [x] done ^${ID}\n`, "- [ ] new\n"],
    ["a quote", `> quoted ^${ID}\n`, "> new\n"],
    ["a callout", `> [!warning] careful ^${ID}\n`, "> [!warning] new\n"],
  ])("in %s keeps the block's id on its text, below a new block", async (_, line, newLine) => {
    const page = `Before ^b-bbbbbbbb\n\n${line}`;
    const { editor, written } = await mount(page);
    const before = editor.getBlock(ID)!;
    select(editor, ID, 0);
    expect(press(editor, "Enter")).toBe(true);

    const ids = editor.document.map((block) => block.id);
    expect(ids.indexOf(ID)).toBe(2);
    const kept = editor.getBlock(ID)!;
    expect([kept.type, kept.props, kept.content]).toEqual([before.type, before.props, before.content]);
    // The cursor stays on the block's text; the new block above is empty and of its kind.
    expect(editor.getTextCursorPosition().block.id).toBe(ID);
    const added = editor.document[1];
    expect([added.type, added.content]).toEqual([before.type, []]);

    select(editor, added.id, 0);
    typeText(editor, "new");
    expect(written()).toBe(`Before ^b-bbbbbbbb\n\n${newLine}\n${line}`);
  });

  it("keeps the block's children with it", async () => {
    const { editor } = await mount(`- parent ^${ID}\n  - child ^b-cccccccc\n`);
    select(editor, ID, 0);
    press(editor, "Enter");
    expect(editor.document.slice(0, 2).map((block) => [block.id === ID, block.children.map((child) => child.id)])).toEqual([
      [false, []],
      [true, ["b-cccccccc"]],
    ]);
  });

  it("over a selection from the start replaces it and keeps the id on the rest", async () => {
    const { editor, written } = await mount(`drop keep ^${ID}\n`);
    select(editor, ID, 0, "drop ".length);
    press(editor, "Enter");
    expect(editor.getBlock(ID)!.content).toEqual([{ type: "text", text: "keep", styles: {} }]);
    expect(written()).toBe(`keep ^${ID}\n`);
  });
});

const textOf = (block: { content?: unknown }) => (block.content as { text: string }[]).map((run) => run.text).join("");

describe("Enter after the start of a block with children", () => {
  const CHILD = "b-cccccccc";
  it.each([
    ["a bullet item", "- ", "- ", "  "],
    ["a numbered item", "1. ", "1. ", "   "],
    ["a checked item", "- [x] ", "- [ ] ", "  "],
  ])("in %s keeps the children under it, after the text past the cursor", async (_, marker, newMarker, indent) => {
    const page = `${marker}parent ^${ID}\n${indent}- child ^${CHILD}\n`;
    for (const [at, kept, moved] of [
      [6, "parent", ""],
      [3, "par", "ent"],
    ] as const) {
      const { editor, written } = await mount(page);
      const before = editor.getBlock(ID)!;
      select(editor, ID, at);
      expect(press(editor, "Enter")).toBe(true);

      expect(editor.document[0].id).toBe(ID);
      const parent = editor.getBlock(ID)!;
      expect([parent.type, parent.props, textOf(parent)]).toEqual([before.type, before.props, kept]);
      const [added, child] = parent.children;
      expect([added.type, textOf(added), child.id]).toEqual([before.type, moved, CHILD]);
      expect(editor.getTextCursorPosition().block.id).toBe(added.id);
      if (moved === "") expect(written()).toBe(page);

      select(editor, added.id, 0);
      typeText(editor, "new");
      expect(written()).toBe(`${marker}${kept} ^${ID}\n${indent}${newMarker}new${moved}\n${indent}- child ^${CHILD}\n`);
      cleanup();
    }
  });

  it("over a selection to the end replaces it and opens the first child", async () => {
    const { editor, written } = await mount(`- keep drop ^${ID}\n  - child ^${CHILD}\n`);
    select(editor, ID, "keep".length, "keep drop".length);
    press(editor, "Enter");
    expect(editor.getBlock(ID)!.children.map(textOf)).toEqual(["", "child"]);
    expect(written()).toBe(`- keep ^${ID}\n  - child ^${CHILD}\n`);
  });
});

describe("Enter elsewhere", () => {
  it.each([
    ["in the middle, splits the text there", "", 4, "Some", " text"],
    ["at the end, opens an empty block after", "", 9, "Some text", ""],
    ["in the middle of an item without children, splits it", "- ", 4, "Some", " text"],
    ["at the end of an item without children, opens an item after", "- ", 9, "Some text", ""],
  ])("%s; the first part keeps the id", async (_, marker, at, first, second) => {
    const { editor } = await mount(`${marker}Some text ^${ID}\n`);
    select(editor, ID, at);
    expect(press(editor, "Enter")).toBe(true);
    const texts = editor.document.slice(0, 2).map(textOf);
    expect(texts).toEqual([first, second]);
    expect(editor.document[0].id).toBe(ID);
    expect(editor.getTextCursorPosition().block.id).toBe(editor.document[1].id);
  });

  it("in an empty block opens another after it, as the editor does", async () => {
    const { editor } = await mount(`Some text ^${ID}\n`);
    select(editor, ID, "Some text".length);
    press(editor, "Enter");
    const empty = editor.getTextCursorPosition().block.id;
    press(editor, "Enter");
    const ids = editor.document.map((block) => block.id);
    expect(ids.slice(0, 2)).toEqual([ID, empty]);
    expect(ids.indexOf(editor.getTextCursorPosition().block.id)).toBe(2);
  });

  it("at a code block's start breaks the line inside the code", async () => {
    const { editor } = await mount("```\ncode\n```\n");
    const code = editor.document[0].id;
    select(editor, code, 0);
    press(editor, "Enter");
    expect(editor.document[0]).toMatchObject({ id: code, type: "codeBlock", content: [{ text: "\ncode" }] });
  });
});
