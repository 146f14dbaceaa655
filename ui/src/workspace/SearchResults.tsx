// The drop-down of search results under the search row. Results are drawn a
// batch at a time, the next batch once the list is scrolled near its end.
import { FileText, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { Page, SearchHit } from "../wikiClient";
import { searchHitContext, searchSnippet } from "./search";

/** Results drawn at first, and added each time the list nears its end. */
export const RESULTS_BATCH = 100;
/** How near the end, in pixels, the next batch is drawn. */
const NEAR_END_PX = 200;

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
  const [drawn, setDrawn] = useState(RESULTS_BATCH);
  useEffect(() => setDrawn(RESULTS_BATCH), [props.pageHits, props.blockHits]);
  const pageHits = props.pageHits.slice(0, drawn);
  const blockHits = hits.slice(0, Math.max(0, drawn - pageHits.length));
  const total = props.pageHits.length + hits.length;
  const onScroll = (event: React.UIEvent<HTMLDivElement>) => {
    const list = event.currentTarget;
    if (drawn < total && list.scrollTop + list.clientHeight >= list.scrollHeight - NEAR_END_PX) {
      setDrawn((count) => count + RESULTS_BATCH);
    }
  };
  return (
    <div className="wiki-search-results" data-testid="wiki-search-results" onScroll={onScroll}>
      <div className="wiki-search-results-head">
        <span>{t("wiki.resultsCount", { count: total })}</span>
        <button type="button" title={t("wiki.closeSearchResults")} onClick={props.onClose}>
          <X size={14} />
        </button>
      </div>
      {props.pageHits.length > 0 && (
        <>
          <h3>{t("wiki.pages")}</h3>
          {pageHits.map((page) => (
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
      {blockHits.length > 0 && (
        <>
          <h3>{t("wiki.blocks")}</h3>
          {blockHits.map((hit) => {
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
      {props.searchHasMore && drawn >= total && (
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
