// The search results on their own: they show the hits the search part holds,
// and their buttons ask the back end again, open a hit or close the list,
// each leaving its result in the part that owns it.
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { fakeBackEnd, pageRecord, startAnswers } from "../testing/fakeBackEnd";
import { renderPanel } from "../testing/renderPanel";
import { SearchArea } from "./HeaderArea";

afterEach(cleanup);

const pageHits = (...ids: string[]) => ids.map((id) => pageRecord(id));

function searchResults(shownHits: string[], answerHits: string[]) {
  const backEnd = fakeBackEnd({
    ...startAnswers(),
    wiki_search_unified: () => ({ pages: pageHits(...answerHits), blocks: [], has_more: false, limit: 100, next_limit: 150 }),
    wiki_read: () => "# Bee\n",
    wiki_outline: ({ page }) => ({ block: null, children: [], page }),
    wiki_get_page: ({ page }) => pageRecord(String(page)),
  });
  const parts = renderPanel(({ commands }) => <SearchArea commands={commands} />, {
    client: backEnd.client,
    seeds: { search: { searchText: "bee", pageHits: pageHits(...shownHits), searchLimit: 50, searchNextLimit: 100, searchHasMore: true } },
  });
  return { backEnd, parts };
}

const shownIds = () =>
  screen.queryAllByTestId("wiki-search-page-result").map((hit) => hit.querySelector(".wiki-search-result-meta")!.textContent);

it("shows the part's hits, and Load more asks again with the next limit and shows the answer", async () => {
  const { backEnd, parts } = searchResults(["pages/b.md"], ["pages/b.md", "pages/bb.md"]);
  expect(shownIds()).toEqual(["pages/b.md"]);
  fireEvent.click(screen.getByTestId("wiki-search-load-more"));
  await waitFor(() => expect(shownIds()).toEqual(["pages/b.md", "pages/bb.md"]));
  expect(backEnd.sent("wiki_search_unified").map(({ query }) => (query as { limit: number }).limit)).toEqual([100]);
  expect(parts.search.get().searchLimit).toBe(100);
});

it.each([
  { name: "opening a page hit opens its page", press: () => fireEvent.click(screen.getByTestId("wiki-search-page-result")), opened: "pages/b.md" },
  { name: "closing the list opens nothing", press: () => fireEvent.click(screen.getByTitle("Close search results")), opened: null },
])("$name, empties the hits and keeps the search text", async ({ press, opened }) => {
  const { parts } = searchResults(["pages/b.md"], []);
  press();
  await waitFor(() => expect(screen.queryByTestId("wiki-search-results")).toBeNull());
  expect(parts.search.get()).toMatchObject({ pageHits: [], blockHits: [], searchText: "bee" });
  expect(parts.session.get().selectedPage).toBe(opened);
});
