// The sidebar and its Knowledge Tree as the workspace shows them, each
// reading the fields it shows. The panels the sidebar holds come made, so
// that a change here does not render them again.
import type { ReactNode } from "react";
import { PageTreePanel } from "./PageTreePanel";
import { PanelBoundary } from "./PanelBoundary";
import { Sidebar } from "./Sidebar";
import { useActivity } from "./state/activityState";
import { useLayout, useLayoutPart } from "./state/layoutState";
import { usePageSession } from "./state/pageSession";
import { useWikiListing } from "./state/wikiListing";
import type { PageCommands } from "./usePageCommands";
import type { PageLifecycle } from "./usePageLifecycle";

interface SidebarAreaProps {
  commands: PageCommands;
  workflowPanel: ReactNode;
  askPanel: ReactNode;
  pageTree: ReactNode;
}

export function SidebarArea({ commands, workflowPanel, askPanel, pageTree }: SidebarAreaProps) {
  const layout = useLayoutPart();
  const { sidebarOpen } = useLayout("sidebarOpen");
  const { busy, syncing, reindexing } = useActivity("busy", "syncing", "reindexing");
  return (
    <Sidebar
      open={sidebarOpen}
      busy={busy}
      indexing={syncing || reindexing}
      onCollapse={() => layout.setSidebarOpen(false)}
      onRefresh={() => void commands.reindexWiki(false)}
      onCreatePage={() => void commands.createPage()}
      onDailyNote={() => void commands.createDailyNote()}
      onImportFile={() => void commands.importFile()}
      workflowPanel={workflowPanel}
      askPanel={askPanel}
      pageTree={pageTree}
    />
  );
}

export function PageTreeArea({ page, commands }: { page: PageLifecycle; commands: PageCommands }) {
  const layout = useLayoutPart();
  const { pages } = useWikiListing("pages");
  const { pageTreeOpen, expandedDirs } = useLayout("pageTreeOpen", "expandedDirs");
  const { busy, syncing, reindexing } = useActivity("busy", "syncing", "reindexing");
  const { selectedPage } = usePageSession("selectedPage");
  return (
    <PanelBoundary resetKey={pages}>
      <PageTreePanel
        pages={pages}
        open={pageTreeOpen}
        busy={busy}
        indexing={syncing || reindexing}
        syncing={syncing}
        selectedPage={selectedPage}
        expandedDirs={expandedDirs}
        onToggleOpen={() => layout.setPageTreeOpen((open) => !open)}
        onRefresh={() => void commands.reindexWiki(false)}
        onToggleDir={commands.toggleDir}
        onOpenPage={(id) => void page.openPage(id)}
      />
    </PanelBoundary>
  );
}
