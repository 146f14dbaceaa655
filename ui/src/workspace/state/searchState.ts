// The search box and its results.
import type { Page, SearchHit } from "../../wikiClient";
import { definePart } from "./part";

export interface SearchState {
  searchText: string;
  pageHits: Page[];
  blockHits: SearchHit[];
  /** The limit the shown results were asked with. */
  searchLimit: number;
  searchHasMore: boolean;
}

export const searchState = definePart(
  "search",
  (): SearchState => ({ searchText: "", pageHits: [], blockHits: [], searchLimit: 50, searchHasMore: false }),
);

export const useSearchStatePart = searchState.useStore;
export const useSearchState = searchState.useFields;
