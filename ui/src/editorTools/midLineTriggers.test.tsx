// @vitest-environment jsdom
// Which typed text opens which suggestion menu, in a mounted editor: the
// pairs after other text through the wiki's plugin, the rest as the editor
// itself opens them.
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { wikiEditorSchema, type WikiEditor } from "../editor/schema";
import { registerMidLineTriggers } from "./midLineTriggers";

let editor: WikiEditor | undefined;

window.matchMedia ??= (query: string) =>
  ({ matches: false, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as never;

function Editor({ blocks }: { blocks: EditorBlock[] }) {
  editor = useCreateBlockNote({ schema: wikiEditorSchema, initialContent: blocks as never }) as unknown as WikiEditor;
  return <BlockNoteView editor={editor as never} slashMenu={false} />;
}

/** Types each character at the end of the first block as the browser would: the editor's handlers first. */
function typeAtEnd(text: string) {
  const view = editor!.prosemirrorView!;
  editor!.setTextCursorPosition(editor!.document[0].id, "end");
  for (const character of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (handle) => handle(view, from, to, character, () => view.state.tr.insertText(character, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(character, from, to));
  }
}

afterEach(cleanup);

it.each([
  ["[[ after text opens the page menu", { type: "paragraph", content: "see " }, "[[", "[["],
  ["(( right after a word opens the block menu", { type: "paragraph", content: "see" }, "((", "(("],
  ["[[ at a block's start opens the page menu", { type: "paragraph", content: "" }, "[[", "[["],
  ["# after text opens the tag menu", { type: "paragraph", content: "see " }, "#", "#"],
  ["/ after text opens the slash menu", { type: "paragraph", content: "see " }, "/", "/"],
  ["[[ in a heading after text opens the page menu", { type: "heading", content: "Title " }, "[[", "[["],
  ["a lone [ opens nothing", { type: "paragraph", content: "see " }, "[", null],
  ["[( opens nothing", { type: "paragraph", content: "see " }, "[(", null],
  ["[[ in code opens nothing", { type: "codeBlock", content: "x = " }, "[[", null],
])("%s", async (_, block, typed, menu) => {
  render(<Editor blocks={[{ id: "b", ...block } as EditorBlock]} />);
  await waitFor(() => expect(editor?.prosemirrorView).toBeTruthy());
  const opened: string[] = [];
  for (const trigger of ["/", "[[", "((", "#"]) {
    editor!.suggestionMenus.onUpdate(trigger, (state) => state.show && opened.push(trigger));
  }
  const stop = registerMidLineTriggers(editor!);
  typeAtEnd(typed);
  await waitFor(() => expect(opened).toEqual(menu === null ? [] : [menu]));
  // Each typed character is in the text, the trigger's included.
  expect((editor!.prosemirrorView!.state.doc.textContent)).toBe(`${block.content}${typed}`);
  stop();
});
