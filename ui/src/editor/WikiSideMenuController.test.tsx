// @vitest-environment jsdom
// The side menu under typing: hiding it is a style, not a new drawing, and
// a new copy of the same block draws nothing new, unless the menu would act
// on it differently.
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import WorkspaceEditor from "../workspace/WorkspaceEditor";
import type { WikiEditor } from "./schema";

const drawn = vi.hoisted(() => ({ count: 0 }));
vi.mock("@blocknote/react", async (original) => {
  const real = await original<typeof import("@blocknote/react")>();
  return {
    ...real,
    SideMenu: ({ block }: { block: { id: string } }) => {
      drawn.count++;
      return <span data-testid="side-menu" data-block={block.id} />;
    },
  };
});
vi.mock("../editorTools/WikiSuggestionMenus", () => ({ EditorSuggestionMenus: () => null }));

window.matchMedia ??= (query: string) =>
  ({ matches: false, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as never;

afterEach(cleanup);

const blocks: EditorBlock[] = [
  { id: "b-first000", type: "paragraph", content: "first" },
  { id: "b-empty000", type: "paragraph", content: "" },
  { id: "b-table000", type: "table", content: { type: "tableContent", rows: [{ cells: [[{ type: "text", text: "cell", styles: {} }]] }] } } as never,
];

async function editorWithMenu() {
  let ready: WikiEditor | null = null;
  render(
    <WorkspaceEditor
      blocks={blocks}
      sourceById={{}}
      onReady={(editor) => void (editor && (ready = editor))}
      onChange={() => {}}
      onSelectionChange={() => {}}
      tools={{ pageId: "pages/p.md" } as never}
    />,
  );
  await waitFor(() => expect(ready).not.toBeNull());
  const editor = ready! as WikiEditor;
  const view = editor.sideMenu.view!;
  /** The menu as the editor's plugin sets it: over a fresh copy of the block. */
  const hover = (id: string, show = true) =>
    act(() => view.updateState({ show, referencePos: new DOMRect(0, 0, 100, 20), block: editor.getBlock(id)! } as never));
  const menu = () => document.querySelector<HTMLElement>("[data-testid=side-menu]");
  return { editor, hover, menu, shown: () => menu()?.parentElement?.parentElement?.style.display !== "none" };
}

it("hides and shows again by style, and a copy of the same block draws nothing new", async () => {
  const { editor, hover, menu, shown } = await editorWithMenu();
  hover("b-first000");
  const first = drawn.count;
  expect(menu()?.dataset.block).toBe("b-first000");
  act(() => editor.updateBlock("b-first000", { content: "first, typed into" } as never));
  hover("b-first000", false);
  expect(menu()).not.toBeNull();
  expect(shown()).toBe(false);
  hover("b-first000");
  expect(shown()).toBe(true);
  expect(drawn.count).toBe(first);
});

it.each([
  { change: "another block", id: "b-first000", then: (editor: WikiEditor) => void editor, next: "b-empty000" },
  { change: "an empty block filled", id: "b-empty000", then: (editor: WikiEditor) => editor.updateBlock("b-empty000", { content: "now full" } as never), next: "b-empty000" },
  { change: "its props", id: "b-first000", then: (editor: WikiEditor) => editor.updateBlock("b-first000", { props: { textAlignment: "center" } } as never), next: "b-first000" },
  {
    change: "a table's cells",
    id: "b-table000",
    then: (editor: WikiEditor) =>
      editor.updateBlock("b-table000", { content: { type: "tableContent", rows: [{ cells: [[{ type: "text", text: "new", styles: {} }]] }] } } as never),
    next: "b-table000",
  },
])("draws the menu again for $change", async ({ id, then, next }) => {
  const { editor, hover, menu } = await editorWithMenu();
  hover(id);
  const before = drawn.count;
  act(() => void then(editor));
  hover(next);
  expect(drawn.count).toBe(before + 1);
  expect(menu()?.dataset.block).toBe(next);
});
