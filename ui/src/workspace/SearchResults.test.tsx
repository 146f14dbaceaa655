// A long result list is drawn a batch at a time as it is scrolled to its end.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import type { Page, SearchHit } from "../wikiClient";
import { RESULTS_BATCH, SearchResults } from "./SearchResults";

const pageHits = (count: number) =>
  Array.from({ length: count }, (_, k) => ({ id: `pages/p${k}.md`, title: `P${k}`, kind: "page" })) as unknown as Page[];
const blockHits = (count: number) =>
  Array.from({ length: count }, (_, k) => ({
    block: { id: `b-${k}`, page_id: "pages/a.md", kind: "paragraph", content: `needle ${k}` },
    verification: "human",
    score: k,
    highlights: [],
  })) as unknown as SearchHit[];

function results(pages: Page[], blocks: SearchHit[], searchText = "needle", searchHasMore = true) {
  return (
    <I18nextProvider i18n={i18n}>
      <SearchResults
        pageHits={pages}
        blockHits={blocks}
        searchText={searchText}
        searchLimit={500}
        searchNextLimit={null}
        searchHasMore={searchHasMore}
        onClose={() => {}}
        onOpenPage={() => {}}
        onOpenBlock={() => {}}
        onLoadMore={() => {}}
      />
    </I18nextProvider>
  );
}

const drawn = () => document.querySelectorAll(".wiki-search-result").length;

/** Scrolls the list to its end, as far as layout stands in: the end is always in view. */
function scrollToEnd() {
  const list = screen.getByTestId("wiki-search-results");
  act(() => void fireEvent.scroll(list));
}

beforeEach(() => i18n.changeLanguage("en"));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

it("draws a batch of a long list, the next one at its end, and offers more only once all are drawn", () => {
  render(results(pageHits(30), blockHits(470)));
  expect(screen.getByText("500 results")).toBeTruthy();
  expect(drawn()).toBe(RESULTS_BATCH);
  expect(screen.queryByTestId("wiki-search-load-more")).toBeNull();
  for (let batch = 2; batch <= 5; batch++) {
    scrollToEnd();
    expect(drawn()).toBe(Math.min(500, batch * RESULTS_BATCH));
  }
  expect(screen.getByTestId("wiki-search-load-more")).toBeTruthy();
});

it("starts again with one batch for a new search", () => {
  const view = render(results([], blockHits(300)));
  scrollToEnd();
  expect(drawn()).toBe(2 * RESULTS_BATCH);
  view.rerender(results([], blockHits(300), "other", false));
  expect(drawn()).toBe(RESULTS_BATCH);
});

it("puts one batch of 10,000 results in the page, whatever their mix", () => {
  for (const [pages, blocks] of [
    [10_000, 0],
    [0, 10_000],
    [5_000, 5_000],
  ]) {
    const view = render(results(pageHits(pages), blockHits(blocks)));
    expect(screen.getByText("10000 results")).toBeTruthy();
    expect(drawn()).toBe(RESULTS_BATCH);
    view.unmount();
  }
});
