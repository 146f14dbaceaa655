// What the workspace does on its own: the start-up loads and listeners, the
// layout choices written back, the page list following every page change,
// and the selected page opened. It renders nothing; placed last, its effects
// run after the panels' own.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useGraphViewState } from "./state/graphViewState";
import { useLayout } from "./state/layoutState";
import { usePageSession } from "./state/pageSession";
import { useWikiListing } from "./state/wikiListing";
import { useWorkflowsState } from "./state/workflowsState";
import { writeStoredLayout } from "./storage";
import type { PageLifecycle } from "./usePageLifecycle";

export function WorkspaceEffects({ page }: { page: PageLifecycle }) {
  useStartUp(page);
  useStoredLayout();
  useOpenSelectedPage(page);
  return null;
}

function useStartUp(page: PageLifecycle) {
  useEffect(() => {
    const release = () => (page.pointerDown.current = false);
    const mathUpdated = () => page.onEditorChange();
    window.addEventListener("mouseup", release);
    window.addEventListener("pointerup", release);
    window.addEventListener("wiki-inline-math-updated", mathUpdated);
    void page.reloadHealth().catch(() => {});
    void page.reloadWorkflows().catch(() => {});
    return () => {
      window.removeEventListener("mouseup", release);
      window.removeEventListener("pointerup", release);
      window.removeEventListener("wiki-inline-math-updated", mathUpdated);
      page.dispose();
    };
  }, []);
}

function useStoredLayout() {
  const { sidebarOpen, pageTreeOpen } = useLayout("sidebarOpen", "pageTreeOpen");
  const { workflowPanelOpen, askPanelOpen } = useWorkflowsState("workflowPanelOpen", "askPanelOpen");
  const { graphZoom, graphPan } = useGraphViewState("graphZoom", "graphPan");
  useEffect(() => {
    writeStoredLayout({ sidebarOpen, pageTreeOpen, workflowPanelOpen, askPanelOpen, graphZoom, graphPan });
  }, [sidebarOpen, pageTreeOpen, workflowPanelOpen, askPanelOpen, graphZoom, graphPan]);
}

function useOpenSelectedPage(page: PageLifecycle) {
  const { i18n } = useTranslation();
  const { selectedPage, outline } = usePageSession("selectedPage", "outline");
  const { wikiRoot } = useWikiListing("wikiRoot");

  // The page list and counts follow every page change and language change;
  // a page the list itself selected as it came in needs no second list.
  const listedLanguage = useRef(i18n.language);
  useEffect(() => {
    const sameLanguage = listedLanguage.current === i18n.language;
    listedLanguage.current = i18n.language;
    if (page.takeListingSelection(selectedPage) && sameLanguage) return;
    page.reloadWiki().catch((error) => page.fail("wiki.errors.loadWiki", error));
  }, [selectedPage, i18n.language]);

  // A selected page without a loaded outline is opened; a failed load is not
  // retried until the selection, the root or the language changes.
  const attempted = useRef<string | null>(null);
  useEffect(() => {
    const key = `${selectedPage}\n${wikiRoot}\n${i18n.language}`;
    if (selectedPage === null || outline !== null) {
      // A page is open, or none is selected: the next selection is tried afresh.
      attempted.current = null;
      return;
    }
    if (attempted.current === key) return;
    attempted.current = key;
    void page.loadPage(selectedPage);
  }, [selectedPage, outline, wikiRoot, i18n.language]);
}
