// The workspace against a small in-memory back end. The block editor is
// replaced by a stand-in holding the same block list, so a test edits the
// document directly and reports the change as the editor would.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { buildPageTree } from "../dialect/pageTree";
import { i18n } from "../i18n";
import type { Shell } from "../shell";
import type { PageKind } from "../wikiClient";
import { fakeBackEnd as answeringBackEnd, pageRecord, startAnswers } from "../testing/fakeBackEnd";
import { WikiWorkspace } from "./WikiWorkspace";
import type { OutlineBlock, OutlineNode } from "./outline";
import { stand } from "./standInEditor";

// A loaded machine can take seconds to render the first page of a file.
vi.mock("./WorkspaceEditor", () => import("./standInEditor"));
// The Markdown writer, watched: typing must not write the whole page.
vi.mock("../dialect/fromBlocks", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../dialect/fromBlocks")>();
  return {
    ...actual,
    serializeWikiBlocks: vi.fn(actual.serializeWikiBlocks),
  };
});

// The page tree, watched: a list read again unchanged must not build it again.
vi.mock("../dialect/pageTree", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../dialect/pageTree")>();
  return { ...actual, buildPageTree: vi.fn(actual.buildPageTree) };
});

// The page conversion, watched: each run is kept, and `convertFailure` makes the next one fail.
const conversions: Promise<unknown>[] = [];
let convertFailure: string | null = null;
vi.mock("./convertOnThisThread", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./convertOnThisThread")>();
  return {
    ...actual,
    convertInSlices: (...args: Parameters<typeof actual.convertInSlices>) => {
      const failure = convertFailure;
      convertFailure = null;
      const run = failure === null ? actual.convertInSlices(...args) : Promise.reject(new Error(failure));
      conversions.push(run.catch(() => undefined));
      return run;
    },
  };
});

/** Edits the document as the editor would, and reports the change. */
function editDocument(edit: (blocks: typeof stand.document) => void) {
  act(() => {
    edit(stand.document);
    stand.onChange();
  });
}

/** Changes the first block's text as typing would, and reports it. */
function typeInFirstBlock(text: string) {
  act(() => {
    stand.document[0] = { ...stand.document[0], content: text };
    stand.onChange();
  });
}

interface FakePage {
  text: string;
  hash: number;
  kind?: PageKind;
  title?: string;
  /** The engine's refusal of the page's outline. */
  outlineError?: string;
  /** Levels of the page's outline: a chain of blocks, one below the other. */
  outlineLevels?: number;
}

/** An outline whose blocks nest `levels` deep, one in the next. */
function chainOutline(levels: number): OutlineNode {
  const root: OutlineNode = { block: null, children: [] };
  let node = root;
  for (let k = 0; k < levels; k++) {
    const block: OutlineBlock = { id: `b-chain${k}`, page_id: "", kind: "list_item", content: `d${k}` };
    const child: OutlineNode = { block, children: [] };
    node.children.push(child);
    node = child;
  }
  return root;
}

// Each command answers from `pages`; `failing` makes a command reject with a text.
// A page in `gone` is still listed but its file was deleted outside the
// application: reading it drops it from the list, as the engine does.
function fakeBackEnd(initial: Record<string, FakePage>) {
  const pages = new Map(Object.entries(initial));
  const gone = new Set<string>();
  const record = (id: string) => {
    const page = pages.get(id);
    if (!page) throw `page not found: ${id}`;
    return pageRecord(id, { title: page.title ?? id, kind: page.kind ?? "page", content_hash: `h${page.hash}` });
  };
  const backEnd = answeringBackEnd({
    ...startAnswers(),
    wiki_list_pages: () => [...pages.keys()].sort().map(record),
    wiki_stats: () => ({ pages: pages.size, blocks: 7, dead_refs: 1, unanchored_pages: 0 }),
    wiki_read: ({ page }) => {
      const found = pages.get(page as string);
      if (found === undefined || gone.has(page as string)) {
        pages.delete(page as string);
        gone.delete(page as string);
        throw `Failed to read ${page}: No such file or directory (os error 2)`;
      }
      return found.text;
    },
    wiki_outline: ({ page }) => {
      const found = pages.get(page as string);
      if (found?.outlineError !== undefined) throw found.outlineError;
      return { ...chainOutline(found?.outlineLevels ?? 0), page };
    },
    wiki_get_page: ({ page }) => record(page as string),
    wiki_write: ({ page, content, expectedHash }) => {
      const existing = pages.get(page as string);
      if (existing && expectedHash !== undefined && expectedHash !== `h${existing.hash}`) {
        throw `content hash mismatch for ${page}`;
      }
      pages.set(page as string, { ...existing, text: content as string, hash: (existing?.hash ?? 0) + 1 });
      return null;
    },
    wiki_assign_anchors: () => null,
    wiki_new_daily: () => {
      pages.set("daily/2026-12-15.md", { text: "# 2026-12-15\n", hash: 1, kind: "daily" });
      return "daily/2026-12-15.md";
    },
    wiki_search_unified: () => ({ pages: [], blocks: [], has_more: false, limit: 50, next_limit: 100 }),
    wiki_reindex: () => ({ scanned: 2, updated: 1, deleted: 0, blocks: 5 }),
    wiki_get_block: ({ id }) => ({ id, page_id: "pages/b.md" }),
    wiki_backlinks: ({ target }) =>
      target === "b" || target === "pages/b.md"
        ? [{ src_block: { id: "b-aaaaaaaa" }, raw_text: "[[b]]" }]
        : [],
    wiki_delete_page: ({ page }) => {
      pages.delete(page as string);
      return { page };
    },
  });
  return { ...backEnd, pages, gone };
}

const shellStandIn = { openFile: vi.fn(async () => null) } as unknown as Shell;

function renderWorkspace(backEnd: ReturnType<typeof fakeBackEnd>, hostActions?: { openBrowserUrl: (url: string) => void }) {
  return render(
    <I18nextProvider i18n={i18n}>
      <WikiWorkspace client={backEnd.client} shell={shellStandIn} hostActions={hostActions} />
    </I18nextProvider>,
  );
}

const twoPages = () =>
  fakeBackEnd({
    "pages/b.md": { text: "# Bee ^b-bbbbbbbb\n", hash: 1, title: "Bee" },
    "pages/a.md": { text: "# Aye ^b-aaaaaaaa\n\nbody ^b-cccccccc\n", hash: 1, title: "Aye" },
  });

async function opened(pageId: string) {
  await waitFor(() => expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe(pageId));
  await screen.findByTestId("stand-in-editor");
}

const badge = () => screen.queryByTestId("wiki-unsaved-badge");
const dialog = () => screen.queryByRole("dialog");

beforeEach(async () => {
  window.localStorage.clear();
  await i18n.changeLanguage("en");
});

afterEach(() => {
  cleanup();
  stand.failWith = null;
  vi.useRealTimers();
});

describe("start-up", () => {
  it("shows the title, the root, every page in the tree and the counts, and opens the first page", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    expect(screen.getByRole("heading", { name: "Wiki" })).toBeTruthy();
    expect(screen.getByTestId("wiki-root").textContent).toBe("~/.kelvo/wiki");
    await opened("pages/a.md");
    expect(screen.getByTestId("wiki-root").textContent).toBe("/w");
    const tree = screen.getByTestId("wiki-page-group-page");
    expect([...tree.querySelectorAll("[data-page-id]")].map((b) => [b.getAttribute("data-page-id"), b.textContent])).toEqual([
      ["pages/a.md", "Aye"],
      ["pages/b.md", "Bee"],
    ]);
    expect(screen.getByTestId("wiki-stats").textContent).toBe("2 pages7 blocks1 dead refs0 unanchored pages");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(badge()).toBeNull();
  });

  it("reads the page list once to open the first page, and again for each page opened after", async () => {
    const backEnd = twoPages();
    const { container } = renderWorkspace(backEnd);
    await opened("pages/a.md");
    expect(backEnd.sent("wiki_list_pages")).toHaveLength(1);
    fireEvent.click(container.querySelector('[data-page-id="pages/b.md"]')!);
    await opened("pages/b.md");
    await waitFor(() => expect(backEnd.sent("wiki_list_pages")).toHaveLength(2));
  });

  it.each([
    { list: "unchanged", retitled: null, builtAgain: false },
    { list: "with a page retitled", retitled: "Aye again", builtAgain: true },
  ])("builds the page tree again after a page change only when the list comes back $list", async ({ retitled, builtAgain }) => {
    const backEnd = twoPages();
    const { container } = renderWorkspace(backEnd);
    await opened("pages/a.md");
    const buildsBefore = vi.mocked(buildPageTree).mock.calls.length;
    if (retitled !== null) backEnd.pages.get("pages/a.md")!.title = retitled;
    // The counts are set just after the list, so the new ones show that the list was taken.
    backEnd.answers.wiki_stats = () => ({ pages: 2, blocks: 9, dead_refs: 1, unanchored_pages: 0 });
    fireEvent.click(container.querySelector('[data-page-id="pages/b.md"]')!);
    await opened("pages/b.md");
    await waitFor(() => expect(screen.getByTestId("wiki-stats").textContent).toBe("2 pages9 blocks1 dead refs0 unanchored pages"));
    expect(vi.mocked(buildPageTree).mock.calls.length > buildsBefore).toBe(builtAgain);
    expect(container.querySelector('[data-page-id="pages/a.md"]')!.textContent).toBe(retitled ?? "Aye");
  });

  it.each([
    { failing: "wiki_root", error: "No wiki root is set" },
    { failing: "wiki_list_pages", error: "database is locked" },
    { failing: "wiki_stats", error: "sqlite error: busy" },
  ])("shows one banner when $failing fails", async ({ failing, error }) => {
    const backEnd = twoPages();
    backEnd.failing.set(failing, error);
    renderWorkspace(backEnd);
    const banner = await screen.findByRole("alert");
    expect(banner.firstElementChild!.textContent).toBe(`Failed to load wiki: ${error}`);
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    expect(screen.getByText("Select or create a page.")).toBeTruthy();
  });

  it("says what to do in a wiki without pages", async () => {
    const backEnd = fakeBackEnd({});
    renderWorkspace(backEnd);
    await waitFor(() => expect(screen.getByTestId("wiki-root").textContent).toBe("/w"));
    expect(screen.getByText("Select or create a page.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("change tracking and the unsaved-changes guard", () => {
  it("marks the first edit dirty at once, and an edit back to the loaded text clean once the user pauses", async () => {
    renderWorkspace(twoPages());
    await opened("pages/a.md");
    const loaded = stand.document[0].content;
    typeInFirstBlock("Changed");
    expect(badge()).not.toBeNull();
    expect(screen.getByTestId("wiki-save-state").textContent).toBe("Unsaved changes");
    typeInFirstBlock(loaded as string);
    await waitFor(() => expect(badge()).toBeNull());
    expect(screen.getByTestId("wiki-save-state").textContent).toBe("Saved");
  });

  it("keeps the room of both save states, so marking the page does not resize the toolbar", async () => {
    renderWorkspace(twoPages());
    await opened("pages/a.md");
    // The state shown, and the other one held in the same cell but not shown.
    const cell = () => {
      const shown = screen.getByTestId("wiki-save-state");
      const room = [...shown.parentElement!.children].filter((child) => child !== shown);
      return { shown: shown.textContent, room: room.map((child) => [child.textContent, child.getAttribute("aria-hidden")]) };
    };
    expect(cell()).toEqual({ shown: "Saved", room: [["Unsaved changes", "true"]] });
    typeInFirstBlock("Changed");
    expect(cell()).toEqual({ shown: "Unsaved changes", room: [["Saved", "true"]] });
  });

  it("writes no Markdown per keystroke, and the whole page once when the user pauses", async () => {
    renderWorkspace(twoPages());
    await opened("pages/a.md");
    vi.mocked(serializeWikiBlocks).mockClear();
    for (const text of ["C", "Ch", "Cha"]) typeInFirstBlock(text);
    expect(serializeWikiBlocks).not.toHaveBeenCalled();
    expect(badge()).not.toBeNull();
    await waitFor(() => expect(serializeWikiBlocks).toHaveBeenCalledTimes(1));
    expect(badge()).not.toBeNull();
  });

  it.each([
    ["an empty paragraph added", false, (blocks: typeof stand.document) => void blocks.push({ type: "paragraph", content: [] })],
    ["the last block removed", true, (blocks: typeof stand.document) => void blocks.pop()],
    ["two blocks swapped", true, (blocks: typeof stand.document) => void blocks.reverse()],
    ["a block copied", true, (blocks: typeof stand.document) => void blocks.push({ ...blocks[1] })],
  ])("a page with %s is marked at once, and after the pause is dirty: %s", async (_, dirty, edit) => {
    renderWorkspace(twoPages());
    await opened("pages/a.md");
    vi.mocked(serializeWikiBlocks).mockClear();
    editDocument(edit);
    expect(badge()).not.toBeNull();
    await waitFor(() => expect(serializeWikiBlocks).toHaveBeenCalled());
    await waitFor(() => expect(badge() !== null).toBe(dirty));
  });

  it("an edit undone just before another page is opened asks nothing: the guard compares at once", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const loaded = stand.document[0].content;
    typeInFirstBlock("Changed");
    typeInFirstBlock(loaded as string);
    fireEvent.click(screen.getByTitle("pages/b.md"));
    await opened("pages/b.md");
    expect(dialog()).toBeNull();
  });

  it("asks before another page replaces unsaved edits, and keeps them when declined", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Changed");

    fireEvent.click(screen.getByTitle("pages/b.md"));
    const asked = await screen.findByRole("dialog");
    expect(within(asked).getByText("Unsaved wiki changes")).toBeTruthy();
    expect(within(asked).getByText("Discard unsaved changes to pages/a.md?")).toBeTruthy();
    expect(within(asked).getByTestId("wiki-dialog-confirm").className).toBe("wiki-dialog-danger");
    fireEvent.click(within(asked).getByTestId("wiki-dialog-cancel"));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/a.md");
    expect(badge()).not.toBeNull();

    fireEvent.click(screen.getByTitle("pages/b.md"));
    fireEvent.click(within(await screen.findByRole("dialog")).getByTestId("wiki-dialog-confirm"));
    await opened("pages/b.md");
    expect(badge()).toBeNull();
  });

  it("reopening the page being edited keeps the edits instead of reloading", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Changed");
    const reads = backEnd.sent("wiki_read").length;
    fireEvent.click(screen.getByTitle("pages/a.md"));
    await act(async () => {});
    expect(dialog()).toBeNull();
    expect(backEnd.sent("wiki_read")).toHaveLength(reads);
    expect(badge()).not.toBeNull();
  });
});

describe("saving", () => {
  it("writes with the kept hash, assigns anchors and reads the page back clean", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Changed");
    fireEvent.click(screen.getByTestId("wiki-save-button"));
    await waitFor(() => expect(badge()).toBeNull());
    expect(backEnd.sent("wiki_write")).toEqual([
      { page: "pages/a.md", content: "# Changed ^b-aaaaaaaa\n\nbody ^b-cccccccc\n", expectedHash: "h1" },
    ]);
    expect(backEnd.sent("wiki_assign_anchors")).toEqual([{ page: "pages/a.md" }]);
    expect(backEnd.sent("wiki_read")).toHaveLength(2);
    expect(stand.document[0]).toMatchObject({ id: "b-aaaaaaaa", content: "Changed" });
  });

  it("asks before overwriting an outside change; declining writes nothing and keeps the edits", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Mine");
    backEnd.pages.get("pages/a.md")!.hash = 5;

    fireEvent.click(screen.getByTestId("wiki-save-button"));
    const asked = await screen.findByRole("dialog");
    expect(within(asked).getByText("External wiki change detected")).toBeTruthy();
    expect(
      within(asked).getByText("pages/a.md changed outside this editor after it was opened. Overwrite the external changes?"),
    ).toBeTruthy();
    fireEvent.click(within(asked).getByTestId("wiki-dialog-cancel"));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(backEnd.sent("wiki_write")).toEqual([]);
    expect(badge()).not.toBeNull();

    fireEvent.click(screen.getByTestId("wiki-save-button"));
    fireEvent.click(within(await screen.findByRole("dialog")).getByTestId("wiki-dialog-confirm"));
    await waitFor(() => expect(backEnd.sent("wiki_write")).toHaveLength(1));
    expect(backEnd.sent("wiki_write")[0].expectedHash).toBe("h5");
  });

  it("after a write whose anchoring failed, the next save meets no outside change of its own making", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Mine");
    backEnd.failing.set("wiki_assign_anchors", "io error: disk full");
    fireEvent.click(screen.getByTestId("wiki-save-button"));
    const banner = await screen.findByRole("alert");
    expect(banner.firstElementChild!.textContent).toBe("Save failed: io error: disk full");
    expect(badge()).not.toBeNull();

    backEnd.failing.delete("wiki_assign_anchors");
    fireEvent.click(screen.getByTestId("wiki-save-button"));
    await waitFor(() => expect(backEnd.sent("wiki_write")).toHaveLength(2));
    expect(dialog()).toBeNull();
    expect(backEnd.sent("wiki_write")[1].expectedHash).toBe("h2");
    await waitFor(() => expect(badge()).toBeNull());
  });

  it("a failed write keeps the edits and the dirty flag", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    typeInFirstBlock("Mine");
    backEnd.failing.set("wiki_write", "path outside wiki root: x");
    fireEvent.click(screen.getByTestId("wiki-save-button"));
    expect((await screen.findByRole("alert")).firstElementChild!.textContent).toBe(
      "Save failed: path outside wiki root: x",
    );
    expect(badge()).not.toBeNull();
    expect(stand.document[0].content).toBe("Mine");
  });

  it("puts the front matter back in front of the saved text", async () => {
    const backEnd = fakeBackEnd({ "pages/f.md": { text: "---\r\ntitle: F\r\n---\r\n\r\nBody ^b-aaaaaaaa\r\n", hash: 1 } });
    renderWorkspace(backEnd);
    await opened("pages/f.md");
    typeInFirstBlock("New body");
    fireEvent.click(screen.getByTestId("wiki-save-button"));
    await waitFor(() => expect(backEnd.sent("wiki_write")).toHaveLength(1));
    expect(backEnd.sent("wiki_write")[0].content).toBe("---\r\ntitle: F\r\n---\r\n\r\nNew body ^b-aaaaaaaa\r\n");
  });
});

describe("a page the editor cannot show", () => {
  it("is shown as its text under a banner naming it, writes nothing, and the other pages still open", async () => {
    const backEnd = twoPages();
    stand.failWith = "Error creating document from blocks";
    renderWorkspace(backEnd);
    await waitFor(() => expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/a.md"));
    expect((await screen.findByTestId("wiki-error-message")).textContent).toBe(
      "The editor cannot show pages/a.md: Error creating document from blocks",
    );
    expect(screen.getByTestId("wiki-editor-fallback").textContent).toContain("# Aye ^b-aaaaaaaa\n\nbody ^b-cccccccc");
    expect((screen.getByTestId("wiki-save-button") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId("wiki-view-tab-read"));
    expect(screen.getByTestId("wiki-read-panel").textContent).toContain("body ^b-cccccccc");

    stand.failWith = null;
    fireEvent.click(screen.getByTitle("pages/b.md"));
    await opened("pages/b.md");
    expect(screen.queryByTestId("wiki-editor-fallback")).toBeNull();
    expect(backEnd.sent("wiki_write")).toEqual([]);
  });
});

describe("a page nested too deep for the editor", () => {
  const deepText = "# Deep\n\n- d0\n  - d1\n";

  it.each([
    {
      what: "an outline the engine refuses",
      page: { text: deepText, hash: 1, outlineError: "other: page nested deeper than 1000 levels" },
      cause: "other: page nested deeper than 1000 levels",
    },
    {
      what: "an outline past the editor's limit",
      page: { text: deepText, hash: 1, outlineLevels: 1001 },
      cause: "page nested deeper than 1000 levels",
    },
  ])("is shown as its text under a banner, unconverted: $what", async ({ page, cause }) => {
    const backEnd = fakeBackEnd({ "pages/a.md": { text: "# Aye ^b-aaaaaaaa\n", hash: 1 }, "pages/deep.md": page });
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const before = conversions.length;
    fireEvent.click(screen.getByTitle("pages/deep.md"));
    await waitFor(() =>
      expect(screen.queryByTestId("wiki-error-message")?.textContent).toBe(`The editor cannot show pages/deep.md: ${cause}`),
    );
    expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/deep.md");
    expect(screen.getByTestId("wiki-editor-fallback").textContent).toContain(deepText);
    expect(screen.queryByTestId("stand-in-editor")).toBeNull();
    expect((screen.getByTestId("wiki-save-button") as HTMLButtonElement).disabled).toBe(true);
    expect(conversions.length).toBe(before);
    fireEvent.click(screen.getByTestId("wiki-view-tab-read"));
    expect(screen.getByTestId("wiki-read-panel").querySelector("pre")?.textContent).toBe(deepText);
  });

  it("a page at the editor's limit is given to the editor", async () => {
    renderWorkspace(fakeBackEnd({ "pages/a.md": { text: "# Aye ^b-aaaaaaaa\n", hash: 1, outlineLevels: 1000 } }));
    await opened("pages/a.md");
    expect(screen.queryByTestId("wiki-editor-fallback")).toBeNull();
  });
});

describe("opening a long page", () => {
  // Markup in every paragraph: the parser reads each, so the page converts over many slices.
  const longText = Array.from({ length: 3000 }, (_, k) => `Paragraph ${k} of the *long* page. ^b-long${k}`).join("\n\n") + "\n";
  const pages = () =>
    fakeBackEnd({
      "pages/a.md": { text: "# Aye ^b-aaaaaaaa\n", hash: 1, title: "Aye" },
      "pages/long.md": { text: longText, hash: 1, title: "Long" },
    });

  it("gives way to a page opened while it still converts: the page opened last is the one shown", async () => {
    renderWorkspace(pages());
    await opened("pages/a.md");
    const before = conversions.length;
    fireEvent.click(screen.getByTitle("pages/long.md"));
    fireEvent.click(screen.getByTitle("pages/a.md"));
    await waitFor(() => expect(conversions.length).toBe(before + 2));
    await act(() => Promise.all(conversions));
    await opened("pages/a.md");
    expect(stand.document.map((block) => block.id)).toEqual(["b-aaaaaaaa"]);
    expect(badge()).toBeNull();
  });

  it("asks before it replaces edits made to the page on screen while it converted, and keeps them when declined", async () => {
    renderWorkspace(pages());
    await opened("pages/a.md");
    const before = conversions.length;
    fireEvent.click(screen.getByTitle("pages/long.md"));
    await waitFor(() => expect(conversions.length).toBe(before + 1));
    typeInFirstBlock("Typed while the long page converted");
    const asked = await screen.findByRole("dialog");
    expect(within(asked).getByText("Discard unsaved changes to pages/a.md?")).toBeTruthy();
    fireEvent.click(within(asked).getByTestId("wiki-dialog-cancel"));
    await waitFor(() => expect(dialog()).toBeNull());
    await act(() => Promise.all(conversions));
    expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/a.md");
    expect(stand.document[0].content).toBe("Typed while the long page converted");
    expect(badge()).not.toBeNull();
  });

  it("a page whose conversion fails is shown as its text under a banner", async () => {
    renderWorkspace(pages());
    await opened("pages/a.md");
    convertFailure = "Maximum call stack size exceeded";
    fireEvent.click(screen.getByTitle("pages/long.md"));
    expect((await screen.findByTestId("wiki-error-message")).textContent).toBe(
      "The editor cannot show pages/long.md: Error: Maximum call stack size exceeded",
    );
    expect(screen.getByTestId("wiki-editor-fallback").textContent).toContain("Paragraph 2999 of the *long* page.");
  });
});

describe("the shared dialog and the page commands", () => {
  async function openCreateDialog() {
    fireEvent.click(screen.getByTestId("wiki-create-page-button"));
    return screen.findByTestId("wiki-dialog-input");
  }

  it("creates a new page from a typed name on Enter, without an expected hash", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const input = await openCreateDialog();
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "  My Topic " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await opened("pages/my-topic.md");
    expect(backEnd.sent("wiki_write")).toEqual([{ page: "pages/my-topic.md", content: "# my-topic\n\n" }]);
    expect(backEnd.sent("wiki_assign_anchors")).toEqual([{ page: "pages/my-topic.md" }]);
  });

  it("opens an existing page named in Create page and writes nothing", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const input = await openCreateDialog();
    fireEvent.change(input, { target: { value: "b" } });
    fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
    await opened("pages/b.md");
    expect(backEnd.sent("wiki_write")).toEqual([]);
    expect(backEnd.pages.get("pages/b.md")!.text).toBe("# Bee ^b-bbbbbbbb\n");
  });

  it("creates a page whose file was deleted outside the application, though the list still held it", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    backEnd.gone.add("pages/b.md");
    const input = await openCreateDialog();
    fireEvent.change(input, { target: { value: "b" } });
    fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
    await opened("pages/b.md");
    expect(backEnd.sent("wiki_write")).toEqual([{ page: "pages/b.md", content: "# b\n\n" }]);
    expect(screen.queryByText(/Failed to read/)).toBeNull();
  });

  it("a page that fails to read for another reason is opened, never written over", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    backEnd.failing.set("wiki_read", "stream did not contain valid UTF-8");
    const input = await openCreateDialog();
    fireEvent.change(input, { target: { value: "b" } });
    fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
    await screen.findByText(/stream did not contain valid UTF-8/);
    expect(backEnd.sent("wiki_write")).toEqual([]);
  });

  it("opening a page whose file is gone names the failure and drops it from the tree", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    backEnd.gone.add("pages/b.md");
    fireEvent.click(screen.getByTitle("pages/b.md"));
    await screen.findByText(/Failed to read pages\/b.md: No such file or directory \(os error 2\)/);
    await waitFor(() => expect(screen.queryByTitle("pages/b.md")).toBeNull());
  });

  it("Escape cancels the prompt and changes nothing", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const input = await openCreateDialog();
    fireEvent.change(input, { target: { value: "x" } });
    fireEvent.keyDown(input, { key: "Escape" });
    await waitFor(() => expect(dialog()).toBeNull());
    expect(backEnd.sent("wiki_write")).toEqual([]);
    expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/a.md");
  });

  it("a confirm dialog answers to its buttons only", async () => {
    renderWorkspace(twoPages());
    await opened("pages/a.md");
    typeInFirstBlock("Changed");
    fireEvent.click(screen.getByTitle("pages/b.md"));
    const asked = await screen.findByRole("dialog");
    fireEvent.keyDown(asked, { key: "Enter" });
    fireEvent.keyDown(asked, { key: "Escape" });
    fireEvent.click(screen.getByTestId("wiki-dialog"));
    expect(dialog()).not.toBeNull();
  });

  it.each([
    { button: "wiki-create-page-button", command: "wiki_write", message: "Create page failed: disk full", answer: "n" },
    { button: "wiki-daily-note-button", command: "wiki_new_daily", message: "Daily note failed: no template", answer: null },
  ])("reports a failure of $button in the banner", async ({ button, command, message, answer }) => {
    const backEnd = twoPages();
    backEnd.failing.set(command, message.slice(message.indexOf(": ") + 2));
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    fireEvent.click(screen.getByTestId(button));
    if (answer !== null) {
      fireEvent.change(await screen.findByTestId("wiki-dialog-input"), { target: { value: answer } });
      fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
    }
    expect((await screen.findByRole("alert")).firstElementChild!.textContent).toBe(message);
  });

  it("opens today's daily note", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    fireEvent.click(screen.getByTestId("wiki-daily-note-button"));
    await opened("daily/2026-12-15.md");
    expect(screen.getByTestId("wiki-page-group-daily").querySelector('[data-page-id="daily/2026-12-15.md"]')).not.toBeNull();
  });
});

describe("deleting the open page", () => {
  it("names its incoming references once each, then opens the first page of the list again", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    fireEvent.click(screen.getByTitle("pages/b.md"));
    await opened("pages/b.md");
    fireEvent.click(screen.getByTestId("wiki-delete-page-button"));
    const asked = await screen.findByRole("dialog");
    expect(asked.querySelector(".wiki-dialog-message")!.textContent).toBe(
      "Delete wiki page and its local assets?\n\npages/b.md\n\nIncoming refs: 1\nDeleting will leave dead refs until rewritten.",
    );
    fireEvent.click(within(asked).getByTestId("wiki-dialog-confirm"));
    await waitFor(() => expect(backEnd.sent("wiki_delete_page")).toEqual([{ page: "pages/b.md" }]));
    await opened("pages/a.md");
    expect(screen.queryByTitle("pages/b.md")).toBeNull();
  });
});

describe("the search's more button", () => {
  const hits = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      block: { id: `b-${i}`, page_id: "pages/a.md", kind: "paragraph", content: `hit ${i}` },
      page_title: "Aye",
      verification: "unreviewed",
      score: -i,
    }));

  it("follows the reply: shown while it has more, asking for the limit it offers, disabled at the largest", async () => {
    const backEnd = twoPages();
    // Limits no rule of the screen would make up.
    const replies: Record<string, object> = {
      "notes:": { pages: [], blocks: hits(2), has_more: true, limit: 2, next_limit: 37 },
      "notes:37": { pages: [], blocks: hits(3), has_more: true, limit: 37, next_limit: null },
      "exact:": { pages: [], blocks: hits(2), has_more: false, limit: 2, next_limit: 52 },
    };
    backEnd.answers.wiki_search_unified = ({ query }) => {
      const { fts, limit } = query as { fts: string; limit?: number };
      return replies[`${fts}:${limit ?? ""}`];
    };
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    const search = (text: string) => {
      fireEvent.change(screen.getByTestId("wiki-search-input"), { target: { value: text } });
      fireEvent.click(screen.getByTestId("wiki-search-button"));
    };
    const more = () => screen.queryByTestId("wiki-search-load-more") as HTMLButtonElement | null;
    const rows = () => screen.queryAllByTestId("wiki-search-block-result").length;

    search("notes");
    await waitFor(() => expect(rows()).toBe(2));
    expect(more()?.textContent).toBe("Load more results (next 37)");
    expect(more()?.disabled).toBe(false);
    fireEvent.click(more()!);
    await waitFor(() => expect(rows()).toBe(3));
    expect(more()?.textContent).toBe("Load more results (37 max)");
    expect(more()?.disabled).toBe(true);
    // A full first page that the engine says is all: no button.
    search("exact");
    await waitFor(() => expect(rows()).toBe(2));
    expect(more()).toBeNull();
    expect(backEnd.sent("wiki_search_unified").map((args) => args.query)).toEqual([
      { fts: "notes" },
      { fts: "notes", limit: 37 },
      { fts: "exact" },
    ]);
  });
});

describe("the notice banner", () => {
  it("clears a notice 3 s after it was set, counting again from a replacement", async () => {
    const backEnd = twoPages();
    renderWorkspace(backEnd);
    await opened("pages/a.md");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const search = (text: string) => {
      fireEvent.change(screen.getByTestId("wiki-search-input"), { target: { value: text } });
      fireEvent.click(screen.getByTestId("wiki-search-button"));
    };
    const notice = () => screen.queryByTestId("wiki-notice-banner")?.firstElementChild?.textContent ?? null;
    await act(async () => search("nothing"));
    expect(notice()).toBe("No wiki search results matched the current filters.");
    await act(async () => vi.advanceTimersByTime(2000));
    await act(async () => search("again"));
    await act(async () => vi.advanceTimersByTime(2000));
    expect(notice()).toBe("No wiki search results matched the current filters.");
    await act(async () => vi.advanceTimersByTime(1000));
    expect(notice()).toBeNull();
  });
});

describe("links in the read view", () => {
  async function readView(text: string, hostActions?: { openBrowserUrl: (url: string) => void }) {
    const backEnd = fakeBackEnd({
      "pages/a.md": { text, hash: 1 },
      "pages/b.md": { text: "# Bee ^b-bbbbbbbb\n", hash: 1, title: "Bee" },
    });
    renderWorkspace(backEnd, hostActions);
    await opened("pages/a.md");
    fireEvent.click(screen.getByTestId("wiki-view-tab-read"));
    return { backEnd, panel: screen.getByTestId("wiki-read-panel") };
  }

  it("hands web links to the host and never lets a link navigate", async () => {
    const openBrowserUrl = vi.fn();
    const { panel } = await readView("[web](https://example.org/x) [mail](mailto:a@b.c) [file](ftp://host/f)\n", {
      openBrowserUrl,
    });
    const clicks = [...panel.querySelectorAll("a")].map((link) => fireEvent.click(link));
    // fireEvent answers false when the default action was prevented.
    expect(clicks).toEqual([false, false, false]);
    expect(openBrowserUrl.mock.calls).toEqual([["https://example.org/x"]]);
  });

  it("opens a page link in the editor, and names a missing page", async () => {
    const { panel } = await readView("See [[Bee]] and [[Nowhere]].\n");
    const [bee, nowhere] = [...panel.querySelectorAll(".wiki-page-link")];
    fireEvent.click(nowhere);
    expect((await screen.findByRole("alert")).firstElementChild!.textContent).toBe("Page not found: Nowhere");
    fireEvent.click(bee);
    await opened("pages/b.md");
    expect(screen.getByTestId("wiki-editor-panel").hidden).toBe(false);
  });

  it("opens a block reference on its page", async () => {
    const { backEnd, panel } = await readView("See ((b-bbbbbbbb)).\n");
    fireEvent.click(panel.querySelector(".wiki-block-ref")!);
    await opened("pages/b.md");
    // The read view asks first; the block inspector reads the block it then selects.
    expect(backEnd.sent("wiki_get_block")[0]).toEqual({ id: "b-bbbbbbbb", includeSubtree: false });
  });
});
