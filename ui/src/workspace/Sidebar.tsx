// The left sidebar: its head, the page buttons, the places of the AI
// Organize and Ask panels, and the Knowledge Tree.
import { CalendarDays, ChevronsLeft, FilePlus, Import, RefreshCw } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

interface SidebarProps {
  open: boolean;
  busy: boolean;
  indexing: boolean;
  onCollapse: () => void;
  onRefresh: () => void;
  onCreatePage: () => void;
  onDailyNote: () => void;
  onImportFile: () => void;
  workflowPanel: ReactNode;
  askPanel: ReactNode;
  pageTree: ReactNode;
}

export function Sidebar(props: SidebarProps) {
  const { t } = useTranslation();
  return (
    <aside className={"wiki-sidebar" + (props.open ? "" : " wiki-sidebar-closed")} data-testid="wiki-sidebar">
      {props.open && (
        <>
          <div className="wiki-sidebar-head">
            <span>{t("wiki.pages")}</span>
            <button
              type="button"
              data-testid="wiki-page-tree-refresh-button"
              title={t("wiki.refreshPageTree")}
              disabled={props.busy || props.indexing}
              onClick={props.onRefresh}
            >
              <RefreshCw size={13} className={props.busy || props.indexing ? "wiki-spin" : undefined} />
            </button>
            <button
              type="button"
              data-testid="wiki-sidebar-collapse-button"
              title={t("wiki.collapseSidebar")}
              onClick={props.onCollapse}
            >
              <ChevronsLeft size={13} />
            </button>
          </div>
          <div className="wiki-sidebar-buttons">
            <button
              type="button"
              className="wiki-create-page wiki-accent-fill"
              data-testid="wiki-create-page-button"
              onClick={props.onCreatePage}
            >
              <FilePlus size={13} />
              {t("wiki.createPage")}
            </button>
            <div className="wiki-sidebar-button-row">
              <button type="button" data-testid="wiki-daily-note-button" onClick={props.onDailyNote}>
                <CalendarDays size={13} />
                {t("wiki.dailyNote")}
              </button>
              <button type="button" data-testid="wiki-import-file-button" onClick={props.onImportFile}>
                <Import size={13} />
                {t("wiki.importFile")}
              </button>
            </div>
          </div>
          <div className="wiki-sidebar-body">
            <div className="wiki-sidebar-panels" data-testid="wiki-sidebar-panels">
              {props.workflowPanel}
              {props.askPanel}
            </div>
            <div className="wiki-sidebar-scroll" data-testid="wiki-sidebar-tree">
              {props.pageTree}
            </div>
          </div>
        </>
      )}
    </aside>
  );
}
