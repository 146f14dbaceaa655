// The drop-down of search results under the search row.
import { FileText, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { Page, SearchHit } from "../wikiClient";
import { searchHitContext, searchSnippet } from "./search";

interface SearchResultsProps {
  pageHits: readonly Page[];
  blockHits: readonly SearchHit[];
  searchText: string;
  searchLimit: number;
  searchNextLimit: number | null;
  searchHasMore: boolean;
  onClose: () => void;
  onOpenPage: (pageId: string) => void;
  onOpenBlock: (pageId: string, blockId: string) => void;
  onLoadMore: () => void;
}

export function SearchResults(props: SearchResultsProps) {
  const { t } = useTranslation();
  const hits = props.blockHits;
  const atMax = props.searchNextLimit === null;
  return (
    <div className="wiki-search-results" data-testid="wiki-search-results">
      <div className="wiki-search-results-head">
        <span>{t("wiki.resultsCount", { count: props.pageHits.length + hits.length })}</span>
        <button type="button" title={t("wiki.closeSearchResults")} onClick={props.onClose}>
          <X size={14} />
        </button>
      </div>
      {props.pageHits.length > 0 && (
        <>
          <h3>{t("wiki.pages")}</h3>
          {props.pageHits.map((page) => (
            <button
              type="button"
              key={page.id}
              className="wiki-search-result"
              data-testid="wiki-search-page-result"
              onClick={() => props.onOpenPage(page.id)}
            >
              <span className="wiki-search-result-line">
                <FileText size={13} />
                <span className="wiki-accent">{page.title || page.id}</span>
                <span className="wiki-badge">{page.kind || "page"}</span>
              </span>
              <span className="wiki-search-result-meta">{page.id}</span>
            </button>
          ))}
        </>
      )}
      {hits.length > 0 && (
        <>
          <h3>{t("wiki.blocks")}</h3>
          {hits.map((hit) => {
            const context = searchHitContext(hit, t);
            return (
              <button
                type="button"
                key={`${hit.block.id}:${hit.score ?? ""}`}
                className="wiki-search-result"
                data-testid="wiki-search-block-result"
                onClick={() => props.onOpenBlock(hit.block.page_id, hit.block.id)}
              >
                <span className="wiki-search-result-line">
                  <span className="wiki-accent">{hit.page_title || hit.block.page_id}</span>
                  <span className={"wiki-badge" + (hit.review_risk ? " wiki-badge-risk" : "")}>{hit.verification}</span>
                  <span className="wiki-badge">{hit.block.kind}</span>
                  <span className="wiki-badge">{hit.page_kind || "page"}</span>
                </span>
                <span className="wiki-search-result-meta">
                  {hit.block.page_id} / {hit.block.id}
                  {context !== "" && ` / ${context}`}
                </span>
                {hit.highlights && hit.highlights.length > 0 && (
                  <span className="wiki-search-result-highlight">{hit.highlights[0]}</span>
                )}
                <span className="wiki-search-result-snippet">{searchSnippet(hit.block.content, props.searchText)}</span>
              </button>
            );
          })}
        </>
      )}
      {props.searchHasMore && (
        <div className="wiki-search-more">
          <button type="button" data-testid="wiki-search-load-more" disabled={atMax} onClick={props.onLoadMore}>
            {t("wiki.loadMoreResults", {
              value: atMax
                ? t("wiki.maxResults", { count: props.searchLimit })
                : t("wiki.nextResults", { count: props.searchNextLimit }),
            })}
          </button>
        </div>
      )}
    </div>
  );
}
