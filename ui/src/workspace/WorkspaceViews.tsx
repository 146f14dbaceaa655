// The main column's view tabs, and the views other than the editor, each
// shown for its tab: the read view, the graph and the review queue.
import { BookOpenText, GitBranch, ListChecks, PanelLeftOpen, PenLine } from "lucide-react";
import { lazy, Suspense } from "react";
import { useTranslation } from "react-i18next";
import { resolvePageLink } from "../dialect/pageLinks";
import type { GraphView } from "../graph/useGraphView";
import { ReviewPanel } from "../review/ReviewPanel";
import type { WikiClient } from "../wikiClient";
import { PanelBoundary } from "./PanelBoundary";
import { ReadPanel, type HostActions } from "./ReadPanel";
import { useBannersPart } from "./state/bannersState";
import { useGraphViewState, useGraphViewStatePart } from "./state/graphViewState";
import { useLayout, useLayoutPart, type View } from "./state/layoutState";
import { usePageSession, useResolveImage } from "./state/pageSession";
import { useWikiListing, useWikiListingPart } from "./state/wikiListing";
import type { PageLifecycle } from "./usePageLifecycle";

// The graph (and the formula renderer of its side panel) loads with its first use.
const GraphTab = lazy(() => import("../graph/GraphTab").then((module) => ({ default: module.GraphTab })));

const viewTabs: { key: View; icon: typeof PenLine; label: string }[] = [
  { key: "editor", icon: PenLine, label: "wiki.tabs.editor" },
  { key: "read", icon: BookOpenText, label: "wiki.tabs.read" },
  { key: "graph", icon: GitBranch, label: "wiki.tabs.graph" },
  { key: "review", icon: ListChecks, label: "wiki.tabs.review" },
];

export function ViewTabs({ graphView }: { graphView: GraphView }) {
  const { t } = useTranslation();
  const layout = useLayoutPart();
  const { view, sidebarOpen } = useLayout("view", "sidebarOpen");
  return (
    <div className="wiki-view-tabs" data-testid="wiki-view-tabs">
      {!sidebarOpen && (
        <button
          type="button"
          data-testid="wiki-sidebar-expand-button"
          title={t("wiki.expandSidebar")}
          onClick={() => layout.setSidebarOpen(true)}
        >
          <PanelLeftOpen size={14} />
        </button>
      )}
      {viewTabs.map(({ key, icon: Icon, label }) => (
        <button
          type="button"
          key={key}
          data-testid={`wiki-view-tab-${key}`}
          className={view === key ? "wiki-view-tab-active" : undefined}
          // The Graph tab loads the whole wiki on every click and sets the view itself.
          onClick={() => (key === "graph" ? void graphView.openGraph("global") : layout.setView(key))}
        >
          <Icon size={14} />
          {t(label)}
        </button>
      ))}
    </div>
  );
}

interface ReadAreaProps {
  client: WikiClient;
  page: PageLifecycle;
  hostActions?: HostActions;
}

export function ReadArea(props: ReadAreaProps) {
  const { view } = useLayout("view");
  return view === "read" ? <ReadView {...props} /> : null;
}

function ReadView({ client, page, hostActions }: ReadAreaProps) {
  const { t } = useTranslation();
  const graph = useGraphViewStatePart();
  const listing = useWikiListingPart();
  const banners = useBannersPart();
  const { pageText, selectedPage, plainText } = usePageSession("pageText", "selectedPage", "plainText");
  const { wikiRoot } = useWikiListing("wikiRoot");
  const resolveImage = useResolveImage();
  const handlers = {
    openBlockRef: (blockId: string) => {
      graph.setGraphFocusId(blockId);
      client.getBlock(blockId, false).then(
        (block) => page.openBlock(String(block.page_id), String(block.id)),
        () => banners.setErrorMessage(t("wiki.errors.openGraphNode", { id: blockId })),
      );
    },
    openPageLink: (target: string) => {
      const found = resolvePageLink(listing.get().pages, target);
      if (found !== null) void page.openPage(found);
      else banners.setErrorMessage(t("wiki.errors.pageNotFound", { page: target }));
    },
    openWebUrl: (url: string) => hostActions?.openBrowserUrl?.(url),
  };
  return (
    <PanelBoundary resetKey={pageText}>
      <ReadPanel
        pageText={pageText}
        plainText={plainText}
        wikiRoot={wikiRoot}
        pageId={selectedPage}
        resolveImage={resolveImage}
        handlers={handlers}
      />
    </PanelBoundary>
  );
}

export function GraphArea({ client, graphView }: { client: WikiClient; graphView: GraphView }) {
  const { view } = useLayout("view");
  const { graphFocusId } = useGraphViewState("graphFocusId");
  if (view !== "graph") return null;
  return (
    <PanelBoundary resetKey={graphFocusId}>
      <Suspense fallback={null}>
        <GraphTab view={graphView} client={client} />
      </Suspense>
    </PanelBoundary>
  );
}

/** Mounted while hidden, so its filters survive leaving the tab; a new view retries a failed panel. */
export function ReviewArea({ client }: { client: WikiClient }) {
  const { view } = useLayout("view");
  return (
    <PanelBoundary resetKey={view}>
      <ReviewPanel client={client} />
    </PanelBoundary>
  );
}
