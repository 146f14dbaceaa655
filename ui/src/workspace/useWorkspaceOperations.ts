// The workspace's operations, built over its parts: the page life cycle, the
// page commands and the graph view, and the subset the panels call. They
// close over the parts' stores, never over rendered values, so the component
// that builds them needs to render again only when the language changes.
import { useGraphView } from "../graph/useGraphView";
import type { Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import { usePageCommands } from "./usePageCommands";
import { usePageLifecycle } from "./usePageLifecycle";
import type { WorkspaceContextValue } from "./workspaceContext";

export function useWorkspaceOperations(client: WikiClient, shell: Shell) {
  const page = usePageLifecycle(client);
  const commands = usePageCommands(client, page, shell);
  const graphView = useGraphView(client, page);
  const context: WorkspaceContextValue = {
    openPage: page.openPage,
    openBlock: page.openBlock,
    focusBlock: page.focusBlock,
    loadPage: page.loadPage,
    reloadWiki: page.reloadWiki,
    reloadHealth: page.reloadHealth,
    reloadWorkflows: page.reloadWorkflows,
    savePage: page.savePage,
    confirmDialog: page.confirmDialog,
    promptDialog: page.promptDialog,
    confirmDiscardChanges: page.confirmDiscardChanges,
    searchForTarget: commands.searchForTarget,
    openGraphAtReference: graphView.openGraphAtReference,
    fail: page.fail,
    showNotice: page.showNotice,
    clearBanners: page.clearBanners,
  };
  return { page, commands, graphView, context };
}

export type WorkspaceOperations = ReturnType<typeof useWorkspaceOperations>;
