// The Review tab and the inspector inside the workspace, against an
// in-memory back end whose answers a test can hold back or make fail: the
// orders and failures a real back end rarely shows on cue.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, expect, it, vi } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { i18n } from "../i18n";
import type { Shell } from "../shell";
import { fakeBackEnd, pageRecord, startAnswers, type Answer } from "../testing/fakeBackEnd";
import { WikiWorkspace } from "../workspace/WikiWorkspace";
import { stand } from "../workspace/standInEditor";

vi.mock("../workspace/WorkspaceEditor", () => import("../workspace/standInEditor"));

afterEach(cleanup);

const PAGE = "pages/a.md";
const block = (id: string, content: string) => ({
  id,
  page_id: PAGE,
  kind: "paragraph",
  content,
  src_line: 1,
  properties: [],
  refs: [],
  meta: { source: "llm_generated", verification: "unreviewed", confidence: 0.5 },
});
const first = block("b-aaaaaaaa", "first block");
const second = block("b-bbbbbbbb", "second block");

/** A back end of one page; `override` replaces a command's answer. */
function backEnd(override: Record<string, Answer> = {}) {
  return fakeBackEnd({
    ...startAnswers(),
    wiki_list_pages: () => [pageRecord(PAGE, { title: "A" })],
    wiki_stats: () => ({ pages: 1, blocks: 2, dead_refs: 0, unanchored_pages: 0 }),
    wiki_read: () => "first block ^b-aaaaaaaa\n\nsecond block ^b-bbbbbbbb\n",
    wiki_outline: () => ({ block: null, children: [{ block: first, children: [] }, { block: second, children: [] }] }),
    wiki_get_page: () => pageRecord(PAGE, { title: "A" }),
    wiki_review_queue: ({ status }) => (status === undefined ? [first, second] : []),
    wiki_get_block: ({ id }) => (id === first.id ? first : second),
    wiki_backlinks: () => [],
    wiki_set_property: () => null,
    wiki_set_block_meta: () => null,
    ...override,
  });
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

async function renderWorkspace(server: ReturnType<typeof backEnd>) {
  render(
    <I18nextProvider i18n={i18n}>
      <WikiWorkspace client={server.client} shell={{ writeClipboardText: vi.fn(async () => null) } as unknown as Shell} />
    </I18nextProvider>,
  );
  await screen.findByTestId("stand-in-editor");
  await waitFor(() => expect(inspectorId()).toBe(first.id));
}

const inspector = () => screen.getByTestId("wiki-block-inspector");
const inspectorId = () => screen.queryByTestId("wiki-inspector-id")?.textContent ?? null;
const errorText = async () => (await screen.findByTestId("wiki-error-message")).textContent;

async function openReviewTab() {
  fireEvent.click(screen.getByTestId("wiki-view-tab-review"));
  await screen.findByTestId(`wiki-review-item-${second.id}`);
}

it("drops the inspector's answers for an earlier selection", async () => {
  const lateLinks = deferred<unknown>();
  const server = backEnd({
    wiki_backlinks: ({ target }) =>
      target === first.id ? lateLinks.promise : [],
  });
  await renderWorkspace(server);
  await openReviewTab();
  // Opening the second block selects it while the first block's read is pending.
  fireEvent.click(within(screen.getByTestId(`wiki-review-item-${second.id}`)).getByTestId("wiki-review-open"));
  await waitFor(() => expect(inspectorId()).toBe(second.id));
  await act(async () => lateLinks.resolve([{ src_block: { id: "b-late0000", page_id: PAGE }, page_title: "Late", raw_text: "((late))" }]));
  expect(within(inspector()).queryByTestId("wiki-inspector-backlink")).toBeNull();
  expect(inspector().textContent).toContain("No backlinks for the selected block.");
  expect(inspectorId()).toBe(second.id);
});

it("keeps the loaded queue when a reload fails", async () => {
  let fail = false;
  const server = backEnd({
    wiki_review_queue: ({ status }) => {
      if (fail) throw "database is locked";
      return status === undefined ? [first, second] : [];
    },
  });
  await renderWorkspace(server);
  await openReviewTab();
  fail = true;
  fireEvent.click(screen.getByTestId("wiki-review-refresh"));
  expect(await errorText()).toBe("Load review queue failed: database is locked");
  expect(screen.getByTestId(`wiki-review-item-${second.id}`)).toBeTruthy();
});

it.each([
  {
    action: "the note edit",
    run: async () => {
      fireEvent.click(within(screen.getByTestId(`wiki-review-item-${second.id}`)).getByTestId("wiki-review-note-button"));
      fireEvent.change(await screen.findByTestId("wiki-dialog-input"), { target: { value: "a note" } });
      fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
    },
    message: "Review note failed: io error: disk full",
  },
  {
    action: "the property save",
    run: async () => {
      fireEvent.change(screen.getByTestId("wiki-inspector-property-key"), { target: { value: "status" } });
      fireEvent.click(screen.getByTestId("wiki-inspector-save-property"));
    },
    message: "Save property failed: io error: disk full",
  },
])("names the action when $action fails", async ({ run, message }) => {
  const server = backEnd({
    wiki_set_property: () => {
      throw "io error: disk full";
    },
  });
  await renderWorkspace(server);
  await openReviewTab();
  await run();
  expect(await errorText()).toBe(message);
});

it("refuses a property save while the page has unsaved edits", async () => {
  const server = backEnd();
  await renderWorkspace(server);
  act(() => {
    stand.document[0] = { ...stand.document[0], content: "first block edited" } as EditorBlock;
    stand.onChange();
  });
  await screen.findByTestId("wiki-unsaved-badge");
  fireEvent.change(screen.getByTestId("wiki-inspector-property-key"), { target: { value: "status" } });
  fireEvent.click(screen.getByTestId("wiki-inspector-save-property"));
  expect(await errorText()).toBe("Save the page before editing block properties.");
  expect(server.sent("wiki_set_property")).toEqual([]);
});

it("sends one metadata update per decision, after the note prompt", async () => {
  const server = backEnd();
  await renderWorkspace(server);
  await openReviewTab();
  fireEvent.click(within(screen.getByTestId(`wiki-review-item-${second.id}`)).getByTestId("wiki-review-flag"));
  fireEvent.change(await screen.findByTestId("wiki-dialog-input"), { target: { value: "  odd  " } });
  fireEvent.click(screen.getByTestId("wiki-dialog-confirm"));
  await waitFor(() => expect(server.sent("wiki_set_block_meta")).toHaveLength(1));
  expect(server.sent("wiki_set_block_meta")[0]).toMatchObject({
    blockId: second.id,
    update: { verification: "flagged", reviewed_by: "user", review_note: "odd", clear_review_note: false },
  });
});
