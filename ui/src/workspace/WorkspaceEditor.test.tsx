// @vitest-environment jsdom
// A long page reaches the real editor in slices: the editor reports itself
// only once it holds the whole page in order, the slices are no edit the
// user could undo, and an edit made while they arrive is reported. What the
// first keystroke would build (the web-address scanner, the parser that
// reads a keystroke back, the path of a typed character) is built before it.
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { Component, type ReactNode } from "react";
import { registerCustomProtocol, reset as resetAddressScanner } from "linkifyjs";
import { afterEach, expect, it, vi } from "vitest";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import type { WikiEditor } from "../editor/schema";
import { typeIntoScratchEditor } from "../editor/warmTyping";
import WorkspaceEditor from "./WorkspaceEditor";

// The address scanner keeps the warning function it finds when it loads; its
// warnings are caught here, before any import, and the rest passed on.
const scannerWarnings = vi.hoisted(() => {
  const caught: string[] = [];
  const passOn = console.warn.bind(console);
  console.warn = (...args: unknown[]) => (String(args[0]).startsWith("linkifyjs:") ? void caught.push(String(args[0])) : passOn(...args));
  return caught;
});

// The suggestion menus are drawn with the editor from its first moment: they hand it to the test,
// and to `onDrawn` as soon as the task that drew it ends.
let built: WikiEditor | null = null;
let onDrawn: ((editor: WikiEditor) => void) | null = null;
vi.mock("../editorTools/WikiSuggestionMenus", () => ({
  EditorSuggestionMenus: ({ tools }: { tools: { editor: WikiEditor } }) => {
    built = tools.editor;
    const drawn = onDrawn;
    onDrawn = null;
    if (drawn) queueMicrotask(() => drawn(tools.editor));
    return null;
  },
}));

// The real editor, unless a test makes its build fail.
const buildEditor = vi.hoisted(() => ({ fails: false }));
vi.mock("../editor/createWikiEditor", async (real) => {
  const actual = await real<typeof import("../editor/createWikiEditor")>();
  return {
    ...actual,
    createWikiEditor: (...args: Parameters<typeof actual.createWikiEditor>) => {
      if (buildEditor.fails) throw new Error("the editor refused the page");
      return actual.createWikiEditor(...args);
    },
  };
});

// A loaded machine can take seconds to build an editor of 300 blocks.
// jsdom has no media queries; the editor's component kit asks for one.
window.matchMedia ??= (query: string) =>
  ({ matches: false, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as never;

const paragraphs = (count: number): EditorBlock[] =>
  Array.from({ length: count }, (_, k) => ({ id: `b-para${String(k).padStart(4, "0")}`, type: "paragraph", content: `line ${k}` }));

const tools = { pageId: "pages/long.md" } as never;

function mount(blocks: EditorBlock[], sourceById: SourceMap = {}) {
  const ready = vi.fn<(editor: WikiEditor | null) => void>();
  const changed = vi.fn();
  render(
    <WorkspaceEditor
      blocks={blocks}
      sourceById={sourceById}
      onReady={ready}
      onChange={changed}
      onSelectionChange={() => {}}
      tools={tools}
    />,
  );
  return { ready, changed };
}

const readyEditor = (ready: ReturnType<typeof mount>["ready"]) => ready.mock.calls.find(([editor]) => editor !== null)?.[0];
const ids = (editor: WikiEditor) => editor.document.map((block) => block.id).filter((id) => id.startsWith("b-"));

afterEach(() => {
  cleanup();
  built = null;
  onDrawn = null;
  buildEditor.fails = false;
});

/** What the workspace's panel boundary does: shows the page as text instead. */
class Boundary extends Component<{ children: ReactNode }, { failure: string | null }> {
  state = { failure: null };
  static getDerivedStateFromError(error: Error) {
    return { failure: error.message };
  }
  render() {
    return this.state.failure ?? this.props.children;
  }
}

it("hands a page whose editor cannot be built to the panel's boundary", async () => {
  buildEditor.fails = true;
  // React reports the error the boundary caught; that report is not this test's.
  const reported = vi.spyOn(console, "error").mockImplementation(() => {});
  const ready = vi.fn();
  render(
    <Boundary>
      <WorkspaceEditor blocks={paragraphs(3)} sourceById={{}} onReady={ready} onChange={() => {}} onSelectionChange={() => {}} tools={tools} />
    </Boundary>,
  );
  expect(await screen.findByText("the editor refused the page")).toBeDefined();
  expect(ready).not.toHaveBeenCalledWith(expect.anything());
  reported.mockRestore();
});

it.each([3, 300])("reports itself once it holds all %i blocks, in order, with nothing to undo", async (count) => {
  const blocks = paragraphs(count);
  const { ready, changed } = mount(blocks);
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  const editor = readyEditor(ready)!;
  expect(ids(editor)).toEqual(blocks.map((block) => block.id));
  editor.undo();
  expect(ids(editor)).toHaveLength(count);
  expect(changed).not.toHaveBeenCalled();
});

it("reports an edit made while the page was still arriving, once it is whole", async () => {
  const { ready, changed } = mount(paragraphs(300));
  await waitFor(() => expect(built).not.toBeNull());
  expect(readyEditor(ready)).toBeUndefined();
  built!.updateBlock("b-para0000", { content: "edited early" } as never);
  expect(changed).not.toHaveBeenCalled();
  await waitFor(() => expect(readyEditor(ready)).toBe(built));
  expect(changed).toHaveBeenCalledTimes(1);
  expect(ids(built!)).toHaveLength(300);
  expect(built!.document[0].content).toMatchObject([{ text: "edited early" }]);
});

it("reports an edit made the moment the editor is drawn, before anything else runs", async () => {
  onDrawn = (editor) => editor.updateBlock("b-para0000", { content: "edited at once" } as never);
  const { ready, changed } = mount(paragraphs(3));
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  expect(readyEditor(ready)!.document[0].content).toMatchObject([{ text: "edited at once" }]);
  expect(changed).toHaveBeenCalledTimes(1);
});

it("puts the rest at the page's end when the user removed the block it was to follow", async () => {
  const blocks = paragraphs(300);
  const { ready } = mount(blocks);
  await waitFor(() => expect(built).not.toBeNull());
  expect(readyEditor(ready)).toBeUndefined();
  // The last block in so far: the next slice was to follow it.
  const removed = ids(built!).at(-1);
  built!.removeBlocks([removed!]);
  await waitFor(() => expect(readyEditor(ready)).toBe(built));
  expect(ids(built!)).toEqual(blocks.map((block) => block.id).filter((id) => id !== removed));
});

it("holds a block it refuses far down a long page as its loaded Markdown, the blocks around it kept", async () => {
  const blocks = paragraphs(120);
  // A table row without cells is what the editor cannot hold.
  blocks[90] = { id: "b-badtable", type: "table", content: { type: "tableContent", rows: [{ cells: [] }] } } as never;
  const raw = "| a |\n| --- |\n|  ^b-badtable";
  const { ready } = mount(blocks, { "b-badtable": { raw } } as never);
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  const editor = readyEditor(ready)!;
  expect(ids(editor)).toEqual(blocks.map((block) => block.id));
  expect(editor.getBlock("b-badtable")).toMatchObject({ type: "wikiRawMarkdown", props: { raw } });
});

it("keeps a web address at the end of a block as the page's text, wherever the block arrives", async () => {
  const blocks = paragraphs(300).map((block, k) => ({ ...block, content: `see https://example.com/${k}` }));
  const { ready } = mount(blocks);
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  const linked = readyEditor(ready)!.document.filter((block) => JSON.stringify(block.content).includes('"link"'));
  expect(linked.map((block) => block.id)).toEqual([]);
});

/** A scheme registered after the scanner was built is refused with a warning; before, it is taken quietly. */
function addressScannerBuilt(): boolean {
  scannerWarnings.length = 0;
  registerCustomProtocol("scanner-probe");
  return scannerWarnings.some((warning) => warning.includes("already initialized"));
}

it("builds the address scanner while the page is idle, so no keystroke builds it", async () => {
  resetAddressScanner();
  const { ready } = mount(paragraphs(3));
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  await waitFor(() => expect(addressScannerBuilt()).toBe(true));
});

it("builds the parser that reads keystrokes back while the page is idle", async () => {
  const { ready } = mount(paragraphs(3));
  await waitFor(() => expect(readyEditor(ready)).toBeDefined());
  const cached = readyEditor(ready)!.pmSchema.cached as { domParser?: unknown };
  await waitFor(() => expect(cached.domParser).toBeDefined());
});

it.each([
  { keys: undefined, stopAfter: Infinity, readBack: "warming up the typing path" },
  { keys: "s", stopAfter: Infinity, readBack: "warms" },
  { keys: "abc", stopAfter: 1, readBack: "warma" },
  { keys: "abc", stopAfter: 0, readBack: "warm" },
])(
  "reads keys typed into an editor of its own back ($readBack), out of the page's focus and out of the document's sight, and leaves nothing behind",
  async ({ keys, stopAfter, readBack }) => {
    const search = document.createElement("input");
    document.body.append(search);
    search.focus();
    const before = [...document.body.children];
    let asked = 0;
    let editorsInSight = 0;
    const stopped = () => {
      editorsInSight = Math.max(editorsInSight, document.querySelectorAll(".bn-editor").length);
      return asked++ >= stopAfter;
    };
    expect(await typeIntoScratchEditor(keys, stopped)).toBe(readBack);
    expect(editorsInSight).toBe(0);
    expect([...document.body.children].filter((child) => !before.includes(child))).toEqual([]);
    expect(document.activeElement).toBe(search);
    search.remove();
  },
);

it("warms the typing path only once a long page is whole, not between its slices", async () => {
  const { ready } = mount(paragraphs(300));
  await waitFor(() => expect(built).not.toBeNull());
  const cached = built!.pmSchema.cached as { domParser?: unknown };
  let warmedBeforeWhole = false;
  await waitFor(() => {
    warmedBeforeWhole ||= readyEditor(ready) === undefined && cached.domParser !== undefined;
    expect(readyEditor(ready)).toBeDefined();
  });
  expect(warmedBeforeWhole).toBe(false);
  await waitFor(() => expect(cached.domParser).toBeDefined());
});
