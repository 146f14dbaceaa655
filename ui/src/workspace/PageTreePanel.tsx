// The Knowledge Tree: the pages grouped by kind, each group a folder tree.
import { AlertTriangle, ChevronRight, ChevronDown, FileText, RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { buildPageTree, type PageTreeNode } from "../dialect/pageTree";
import type { Page } from "../wikiClient";
import { pageGroups } from "../workflowPresentation";

interface BranchProps {
  node: PageTreeNode<Page>;
  depth: number;
  selectedPage: string | null;
  expandedDirs: ReadonlySet<string>;
  onToggleDir: (path: string) => void;
  onOpenPage: (pageId: string) => void;
}

function PageTreeBranch(props: BranchProps) {
  const { node, depth } = props;
  return (
    <>
      {node.dirs.map((dir) => {
        const open = props.expandedDirs.has(dir.path);
        return (
          <div key={dir.path}>
            <button
              type="button"
              className="wiki-tree-dir"
              data-dir={dir.path}
              style={{ paddingLeft: 6 + 12 * depth }}
              onClick={() => props.onToggleDir(dir.path)}
            >
              <ChevronRight size={12} className={open ? "wiki-chevron-open" : undefined} />
              <span>{dir.name}</span>
            </button>
            {open && <PageTreeBranch {...props} node={dir} depth={depth + 1} />}
          </div>
        );
      })}
      {node.pages.map((page) => (
        <button
          type="button"
          key={page.id}
          className={"wiki-tree-page" + (page.id === props.selectedPage ? " wiki-tree-page-selected" : "")}
          data-page-id={page.id}
          title={page.id}
          style={{ paddingLeft: 22 + 12 * depth }}
          onClick={() => props.onOpenPage(page.id)}
        >
          <FileText size={12} />
          <span className="wiki-page-title">{page.title || page.id}</span>
          {page.has_unanchored_blocks && <AlertTriangle size={12} className="wiki-warning-icon" />}
        </button>
      ))}
    </>
  );
}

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
        pageGroups.map((group) => (
          <div key={group.key} className="wiki-page-group" data-testid={`wiki-page-group-${group.key}`}>
            <div className="wiki-page-group-label">{t(group.labelKey)}</div>
            <PageTreeBranch
              {...props}
              node={buildPageTree(
                props.pages.filter((page) => page.kind === group.key),
                group.rootDir,
              )}
              depth={0}
            />
          </div>
        ))}
    </section>
  );
}
