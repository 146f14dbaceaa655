// The context the panels of the workspace read: the shared state and the
// operations of the one screen (WikiWorkspace provides it). A file of its
// own, so that a panel depends on what it reads, not on the screen that
// holds it.
import { createContext, useContext } from "react";
import type { GraphView } from "../graph/useGraphView";
import type { PageCommands } from "./usePageCommands";
import type { PageLifecycle } from "./usePageLifecycle";
import type { WorkspaceSetters, WorkspaceState } from "./workspaceState";

/** What the panels of the workspace read and call. */
export interface WorkspaceContextValue {
  state: WorkspaceState;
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
  /** The state setters, for panels whose operations change shared state. */
  set: WorkspaceSetters;
}

export const WorkspaceContext = createContext<WorkspaceContextValue | null>(null);

export function useWorkspace(): WorkspaceContextValue {
  const value = useContext(WorkspaceContext);
  if (value === null) throw new Error("useWorkspace outside WikiWorkspace");
  return value;
}
