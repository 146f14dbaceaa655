// The header and the search results as the workspace shows them, each
// reading the fields it shows. The results come made, so that a change in
// the header alone (the unsaved badge) does not render them again.
import type { ReactNode } from "react";
import { PanelBoundary } from "./PanelBoundary";
import { SearchResults } from "./SearchResults";
import { useHealthState } from "./state/healthState";
import { usePageSession } from "./state/pageSession";
import { useSearchState } from "./state/searchState";
import { useWikiListing } from "./state/wikiListing";
import type { PageCommands } from "./usePageCommands";
import { WorkspaceHeader } from "./WorkspaceHeader";

export function HeaderArea({ commands, results }: { commands: PageCommands; results: ReactNode }) {
  const { wikiRoot } = useWikiListing("wikiRoot");
  const { dirty } = usePageSession("dirty");
  const { searchText } = useSearchState("searchText");
  const { stats } = useHealthState("stats");
  return (
    <WorkspaceHeader
      wikiRoot={wikiRoot}
      dirty={dirty}
      searchText={searchText}
      stats={stats}
      onSearchText={commands.changeSearchText}
      onSearch={() => void commands.runSearch()}
      onClear={commands.clearSearch}
      results={results}
    />
  );
}

export function SearchArea({ commands }: { commands: PageCommands }) {
  const search = useSearchState("pageHits", "blockHits", "searchText", "searchLimit", "searchNextLimit", "searchHasMore");
  if (search.pageHits.length === 0 && search.blockHits.length === 0) return null;
  return (
    <PanelBoundary resetKey={search.searchText}>
      <SearchResults
        pageHits={search.pageHits}
        blockHits={search.blockHits}
        searchText={search.searchText}
        searchLimit={search.searchLimit}
        searchNextLimit={search.searchNextLimit}
        searchHasMore={search.searchHasMore}
        onClose={commands.closeSearch}
        onOpenPage={(id) => void commands.openPageResult(id)}
        onOpenBlock={(id, blockId) => void commands.openBlockResult(id, blockId)}
        onLoadMore={() => void commands.loadMoreResults()}
      />
    </PanelBoundary>
  );
}
