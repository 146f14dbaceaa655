// The tools' edits on a real editor document (not mounted: the document
// operations need no view).
import { BlockNoteEditor } from "@blocknote/core";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { wikiEditorSchema, type WikiEditor } from "../editor/schema";
import { applyCodeLanguage, clearFormatting, insertBlockAfterCursor, type EditorHost } from "./editorOps";
import { completeSuggestion, createSuggestionTarget, openTriggerMenu } from "./suggestions";

function hostOf(blocks: EditorBlock[]): EditorHost & { changes: number; syncs: number } {
  const editor = BlockNoteEditor.create({ schema: wikiEditorSchema, initialContent: blocks as never }) as unknown as WikiEditor;
  const host = {
    editor,
    changes: 0,
    syncs: 0,
    onEditorChange: () => void host.changes++,
    syncSelectedBlockFromEditor: () => void host.syncs++,
  };
  return host;
}

const markdown = (host: EditorHost) => serializeWikiBlocks(host.editor.document as never);

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("a trigger from the toolbar, then a completion", () => {
  it("keeps the block's formatting, links and formulas and replaces only the typed end", () => {
    const host = hostOf([
      { id: "b-first", type: "paragraph", content: "" },
    ]);
    host.editor.updateBlock("b-first", {
      content: [
        { type: "text", text: "Bold", styles: { bold: true } },
        { type: "text", text: " ", styles: {} },
        { type: "link", href: "https://x.org", content: "site" },
        { type: "text", text: " ", styles: {} },
        { type: "wikiInlineMath", props: { latex: "x^2" } },
        { type: "text", text: " see /page", styles: {} },
      ] as never,
    });
    host.editor.setTextCursorPosition("b-first", "end");
    const target = createSuggestionTarget();

    openTriggerMenu(host, target, "[[");
    expect(markdown(host)).toBe("**Bold** [site](https://x.org) $x^2$ see [[ ^b-first\n");

    completeSuggestion(host, target, "page", "[[pages/topic]]");
    expect(markdown(host)).toBe("**Bold** [site](https://x.org) $x^2$ see [[pages/topic]] ^b-first\n");
  });

  it("gives an empty paragraph the bare trigger and a tag completion", () => {
    const host = hostOf([{ id: "b-empty", type: "paragraph", content: "" }]);
    const target = createSuggestionTarget();
    openTriggerMenu(host, target, "#");
    expect(host.editor.getBlock("b-empty")!.content).toEqual([{ type: "text", text: "#", styles: {} }]);
    completeSuggestion(host, target, "tag", "#new");
    expect(markdown(host)).toBe("#new ^b-empty\n");
  });

  it("sends a completion from a menu opened by typing to the block being typed in, not the remembered one", () => {
    const host = hostOf([
      { id: "b-one", type: "paragraph", content: "first" },
      { id: "b-two", type: "paragraph", content: "second" },
    ]);
    host.editor.setTextCursorPosition("b-one", "end");
    const target = createSuggestionTarget();
    openTriggerMenu(host, target, "[[");
    // The own menu opens (and is shown) after its delay; then it is closed
    // without a choice and the user types "[[" in the second block.
    target.openOwnMenu(() => target.menuShown());
    host.editor.setTextCursorPosition("b-two", "end");
    target.menuShown();
    completeSuggestion(host, target, "page", "[[x]]");
    expect(markdown(host)).toBe("first [[ ^b-one\n\nsecond[[x]] ^b-two\n");
  });

  it("writes into a new paragraph when the remembered block is gone", () => {
    const host = hostOf([
      { id: "b-one", type: "paragraph", content: "keep" },
      { id: "b-gone", type: "paragraph", content: "x" },
    ]);
    host.editor.setTextCursorPosition("b-gone", "end");
    const target = createSuggestionTarget();
    openTriggerMenu(host, target, "((");
    host.editor.removeBlocks(["b-gone"]);
    completeSuggestion(host, target, "block", "((b-one))");
    expect(markdown(host)).toBe("keep ^b-one\n\n((b-one))\n");
  });

  it("puts the trigger into a new paragraph when the cursor is in a block without text", () => {
    const host = hostOf([{ id: "b-img", type: "image", props: { url: "a.png", name: "a.png" } }]);
    host.editor.setTextCursorPosition("b-img");
    openTriggerMenu(host, createSuggestionTarget(), "[[");
    expect(markdown(host)).toBe("![a](a.png) ^b-img\n\n[[\n");
  });
});

describe("inserting after the cursor", () => {
  it("places the block after the cursor block and syncs the selection", () => {
    const host = hostOf([
      { id: "b-a", type: "paragraph", content: "a" },
      { id: "b-b", type: "paragraph", content: "b" },
    ]);
    host.editor.setTextCursorPosition("b-a");
    insertBlockAfterCursor(host, { type: "wikiCallout", props: { kind: "note" }, content: "Important note" });
    expect(markdown(host)).toBe("a ^b-a\n\n> [!note] Important note\n\nb ^b-b\n");
    expect(host.syncs).toBe(1);
  });
});

describe("clearing formatting", () => {
  it("turns a heading into a paragraph with its id and leaves a table as it is", () => {
    const host = hostOf([
      { id: "b-head", type: "heading", props: { level: 2 }, content: "Title" },
      {
        id: "b-table",
        type: "table",
        content: { type: "tableContent", rows: [{ cells: ["a", "b"] }, { cells: ["1", "2"] }] } as never,
      },
    ]);
    host.editor.setSelection("b-head", "b-table");
    expect(clearFormatting(host, null, null)).toBe(true);
    expect(markdown(host)).toBe("Title ^b-head\n\n| a | b |\n| --- | --- |\n| 1 | 2 ^b-table |\n");
    expect(host.changes).toBe(1);
    vi.runAllTimers();
    expect(host.syncs).toBe(1);
  });

  it("keeps an inline formula's text and drops bold, code and link marks", () => {
    const host = hostOf([{ id: "b-p", type: "quote", content: "x" }]);
    host.editor.updateBlock("b-p", {
      content: [
        { type: "text", text: "bold", styles: { bold: true } },
        { type: "text", text: " ", styles: {} },
        { type: "link", href: "https://x.org", content: "site" },
        { type: "wikiInlineMath", props: { latex: "y" } },
      ] as never,
    });
    host.editor.setTextCursorPosition("b-p");
    clearFormatting(host, null, null);
    expect(markdown(host)).toBe("bold site$y$ ^b-p\n");
  });

  it("changes nothing and tells nobody when only an image is selected", () => {
    const host = hostOf([{ id: "b-img", type: "image", props: { url: "a.png", name: "a.png" } }]);
    host.editor.setTextCursorPosition("b-img");
    expect(clearFormatting(host, null, null)).toBe(false);
    expect(host.changes).toBe(0);
  });
});

describe("applying a code language", () => {
  const code: EditorBlock[] = [
    { id: "b-para", type: "paragraph", content: "p" },
    { id: "b-code", type: "codeBlock", props: { language: "ts" }, content: "let x" },
  ];

  it.each([
    ["the remembered code block", { codeBlockId: "b-code", selectedBlockId: "b-para" }, "b-para"],
    ["the inspected block", { selectedBlockId: "b-code" }, "b-para"],
    ["the cursor block", {}, "b-code"],
  ])("sets the language of %s", (_, target, cursor) => {
    const host = hostOf(code);
    host.editor.setTextCursorPosition(cursor);
    expect(applyCodeLanguage(host, " kotlin ", target)).toEqual({ blockId: "b-code", language: "kotlin" });
    expect(markdown(host)).toBe("p ^b-para\n\n```kotlin ^b-code\nlet x\n```\n");
    vi.runAllTimers();
    expect(host.changes).toBe(1);
  });

  it("changes nothing when no code block is meant", () => {
    const host = hostOf(code);
    host.editor.setTextCursorPosition("b-para");
    expect(applyCodeLanguage(host, "rust", { codeBlockId: "b-para" })).toBeUndefined();
    expect(markdown(host)).toBe("p ^b-para\n\n```ts ^b-code\nlet x\n```\n");
  });

  it("writes text for a blank language", () => {
    const host = hostOf(code);
    applyCodeLanguage(host, "  ", { codeBlockId: "b-code" });
    expect(host.editor.getBlock("b-code")!.props).toMatchObject({ language: "text" });
  });
});
