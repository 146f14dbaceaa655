// The workspace's header: title, wiki root, the unsaved badge, the search
// row and the counts line.
import { BookOpen, Search } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { WikiStats } from "../wikiClient";

export const ROOT_PLACEHOLDER = "~/.kelvo/wiki";

interface WorkspaceHeaderProps {
  wikiRoot: string;
  dirty: boolean;
  searchText: string;
  stats: WikiStats | null;
  onSearchText: (text: string) => void;
  onSearch: () => void;
  onClear: () => void;
  /** The result list, shown over what follows the search row. */
  results: ReactNode;
}

export function WorkspaceHeader(props: WorkspaceHeaderProps) {
  const { t } = useTranslation();
  const stats = props.stats;
  return (
    <div className="wiki-header">
      <div className="wiki-header-title">
        <BookOpen size={18} />
        <div>
          <h1>{t("wiki.title")}</h1>
          <div className="wiki-root" data-testid="wiki-root">
            {props.wikiRoot !== "" ? props.wikiRoot : ROOT_PLACEHOLDER}
          </div>
        </div>
        {props.dirty && (
          <span className="wiki-unsaved-badge" data-testid="wiki-unsaved-badge">
            {t("wiki.unsaved")}
          </span>
        )}
      </div>
      <div className="wiki-search">
        <div className="wiki-search-row">
          <label className="wiki-search-box">
            <Search size={13} />
            <input
              data-testid="wiki-search-input"
              placeholder={t("wiki.searchBlocks")}
              value={props.searchText}
              onChange={(event) => props.onSearchText(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") props.onSearch();
              }}
            />
          </label>
          <button type="button" data-testid="wiki-search-button" onClick={props.onSearch}>
            {t("wiki.search")}
          </button>
          <button
            type="button"
            data-testid="wiki-clear-search-button"
            title={t("wiki.clearSearchFilters")}
            onClick={props.onClear}
          >
            {t("wiki.clear")}
          </button>
        </div>
        {props.results}
        {stats && (
          <div className="wiki-stats" data-testid="wiki-stats">
            <span>{t("wiki.stats.pages", { count: stats.pages })}</span>
            <span>{t("wiki.stats.blocks", { count: stats.blocks })}</span>
            <span>{t("wiki.stats.deadRefs", { count: stats.dead_refs })}</span>
            <span>{t("wiki.stats.unanchoredPages", { count: stats.unanchored_pages })}</span>
          </div>
        )}
      </div>
    </div>
  );
}
