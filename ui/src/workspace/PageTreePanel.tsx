// The Knowledge Tree: the pages grouped by kind, each group a folder tree
// drawn as rows, of which only those in view are in the page.
import { AlertTriangle, ChevronRight, ChevronDown, FileText, RefreshCw } from "lucide-react";
import { memo, useCallback, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { buildPageTree, type PageTreeNode } from "../dialect/pageTree";
import type { Page } from "../wikiClient";
import { pageGroups } from "../workflowPresentation";
import { useVisibleRows } from "./useVisibleRows";

/** Every entry of the tree takes one row of this height, so only the visible rows need drawing. */
export const TREE_ROW_HEIGHT = 24;

type TreeRow =
  | { kind: "dir"; depth: number; path: string; name: string; open: boolean }
  | { kind: "page"; depth: number; page: Page };

/** The entries of a tree in drawing order: a folder's own branch below it while it is open, then the pages. */
function treeRows(node: PageTreeNode<Page>, expandedDirs: ReadonlySet<string>, depth = 0, rows: TreeRow[] = []): TreeRow[] {
  for (const dir of node.dirs) {
    const open = expandedDirs.has(dir.path);
    rows.push({ kind: "dir", depth, path: dir.path, name: dir.name, open });
    if (open) treeRows(dir, expandedDirs, depth + 1, rows);
  }
  for (const page of node.pages) rows.push({ kind: "page", depth, page });
  return rows;
}

interface TreeRowsProps {
  rows: readonly TreeRow[];
  selectedPage: string | null;
  onToggleDir: (path: string) => void;
  onOpenPage: (pageId: string) => void;
}

// Drawn again only when its rows or the selection change, never because the workspace did.
const PageTreeRows = memo(function PageTreeRows({ rows, selectedPage, onToggleDir, onOpenPage }: TreeRowsProps) {
  const list = useRef<HTMLDivElement>(null);
  const { start, end } = useVisibleRows(list, rows.length, TREE_ROW_HEIGHT);
  return (
    <div ref={list}>
      <div style={{ height: start * TREE_ROW_HEIGHT }} />
      {rows.slice(start, end).map((row) =>
        row.kind === "dir" ? (
          <button
            type="button"
            key={"d:" + row.path}
            className="wiki-tree-dir"
            data-dir={row.path}
            style={{ paddingLeft: 6 + 12 * row.depth, height: TREE_ROW_HEIGHT }}
            onClick={() => onToggleDir(row.path)}
          >
            <ChevronRight size={12} className={row.open ? "wiki-chevron-open" : undefined} />
            <span>{row.name}</span>
          </button>
        ) : (
          <button
            type="button"
            key={"p:" + row.page.id}
            className={"wiki-tree-page" + (row.page.id === selectedPage ? " wiki-tree-page-selected" : "")}
            data-page-id={row.page.id}
            title={row.page.id}
            style={{ paddingLeft: 22 + 12 * row.depth, height: TREE_ROW_HEIGHT }}
            onClick={() => onOpenPage(row.page.id)}
          >
            <FileText size={12} />
            <span className="wiki-page-title">{row.page.title || row.page.id}</span>
            {row.page.has_unanchored_blocks && <AlertTriangle size={12} className="wiki-warning-icon" />}
          </button>
        ),
      )}
      <div style={{ height: (rows.length - end) * TREE_ROW_HEIGHT }} />
    </div>
  );
});

interface PageTreePanelProps {
  pages: readonly Page[];
  open: boolean;
  busy: boolean;
  indexing: boolean;
  syncing: boolean;
  selectedPage: string | null;
  expandedDirs: ReadonlySet<string>;
  onToggleOpen: () => void;
  onRefresh: () => void;
  onToggleDir: (path: string) => void;
  onOpenPage: (pageId: string) => void;
}

export function PageTreePanel(props: PageTreePanelProps) {
  const { t } = useTranslation();
  // Built again only when the page list changes, not on every render of the workspace.
  const trees = useMemo(() => {
    // One pass over the list, not one per group.
    const byKind = new Map<string | null, Page[]>(pageGroups.map((group) => [group.key, []]));
    for (const page of props.pages) byKind.get(page.kind)?.push(page);
    return pageGroups.map((group) => buildPageTree(byKind.get(group.key)!, group.rootDir));
  }, [props.pages]);
  const groupRows = useMemo(() => trees.map((tree) => treeRows(tree, props.expandedDirs)), [trees, props.expandedDirs]);
  // The workspace hands new callbacks on every render; the rows get ones that last.
  const latest = useRef(props);
  latest.current = props;
  const onToggleDir = useCallback((path: string) => latest.current.onToggleDir(path), []);
  const onOpenPage = useCallback((pageId: string) => latest.current.onOpenPage(pageId), []);
  return (
    <section className="wiki-page-tree-panel" data-testid="wiki-page-tree-panel">
      <div className="wiki-panel-head">
        <span>{t("wiki.pageTree")}</span>
        {props.open && (
          <button
            type="button"
            data-testid="wiki-page-tree-panel-refresh-button"
            title={t("wiki.refreshPageTree")}
            disabled={props.busy || props.indexing}
            onClick={props.onRefresh}
          >
            <RefreshCw size={12} className={props.syncing ? "wiki-spin" : undefined} />
          </button>
        )}
        <button
          type="button"
          data-testid="wiki-page-tree-toggle-button"
          title={props.open ? t("wiki.collapsePageTree") : t("wiki.expandPageTree")}
          onClick={props.onToggleOpen}
        >
          {props.open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
        </button>
      </div>
      {props.open &&
        pageGroups.map((group, k) => (
          <div key={group.key} className="wiki-page-group" data-testid={`wiki-page-group-${group.key}`}>
            <div className="wiki-page-group-label">{t(group.labelKey)}</div>
            <PageTreeRows
              rows={groupRows[k]}
              selectedPage={props.selectedPage}
              onToggleDir={onToggleDir}
              onOpenPage={onOpenPage}
            />
          </div>
        ))}
    </section>
  );
}
