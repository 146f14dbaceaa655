// The search box and its results.
import type { Page, SearchHit } from "../../wikiClient";
import { definePart } from "./part";

export interface SearchState {
  searchText: string;
  pageHits: Page[];
  blockHits: SearchHit[];
  /** As the last reply gave them: the limit applied, the one that asks for
   * more (null at the largest), and whether more results exist. */
  searchLimit: number;
  searchNextLimit: number | null;
  searchHasMore: boolean;
}

export const searchState = definePart(
  "search",
  (): SearchState => ({ searchText: "", pageHits: [], blockHits: [], searchLimit: 0, searchNextLimit: null, searchHasMore: false }),
);

export const useSearchStatePart = searchState.useStore;
export const useSearchState = searchState.useFields;
