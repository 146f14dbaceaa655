// The operations of the workspace the panels call (WikiWorkspace provides
// them). The state they show is read from its parts (./state), each panel
// subscribing to the fields it shows. A file of its own, so that a panel
// depends on what it calls, not on the screen that holds it.
import { createContext, useContext } from "react";
import type { GraphView } from "../graph/useGraphView";
import type { PageCommands } from "./usePageCommands";
import type { PageLifecycle } from "./usePageLifecycle";

/** What the panels of the workspace call. */
export interface WorkspaceContextValue {
  openPage: PageLifecycle["openPage"];
  openBlock: PageLifecycle["openBlock"];
  focusBlock: PageLifecycle["focusBlock"];
  loadPage: PageLifecycle["loadPage"];
  reloadWiki: PageLifecycle["reloadWiki"];
  reloadHealth: PageLifecycle["reloadHealth"];
  reloadWorkflows: PageLifecycle["reloadWorkflows"];
  savePage: PageLifecycle["savePage"];
  confirmDialog: PageLifecycle["confirmDialog"];
  promptDialog: PageLifecycle["promptDialog"];
  confirmDiscardChanges: PageLifecycle["confirmDiscardChanges"];
  searchForTarget: PageCommands["searchForTarget"];
  openGraphAtReference: GraphView["openGraphAtReference"];
  fail: PageLifecycle["fail"];
  showNotice: PageLifecycle["showNotice"];
  clearBanners: PageLifecycle["clearBanners"];
}

export const WorkspaceContext = createContext<WorkspaceContextValue | null>(null);

export function useWorkspace(): WorkspaceContextValue {
  const value = useContext(WorkspaceContext);
  if (value === null) throw new Error("useWorkspace outside WikiWorkspace");
  return value;
}
