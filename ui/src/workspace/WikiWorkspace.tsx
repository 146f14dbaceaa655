// The application's one screen: the page tree and page commands in the
// sidebar, search in the header, the editor and read views of the open page,
// the banners and the shared dialog. Later panels (graph, review, inspector,
// health, AI Organize, Ask) work on the same state, each reading its parts
// (./state), and call the operations this screen provides in its context.
// The screen itself reads no state: it lays the areas out once, and each
// area renders again only for the fields it shows.
import { useEffect, useState } from "react";
import type { GuardSlot } from "../app/windowClose";
import { AskPanel } from "../ask/AskPanel";
import { WorkflowPanel } from "../organize/WorkflowPanel";
import { shell as defaultShell, type Shell } from "../shell";
import { wikiClient as defaultClient, type WikiClient } from "../wikiClient";
import { Banners, DialogArea } from "./Banners";
import { EditorArea } from "./EditorArea";
import { HeaderArea, SearchArea } from "./HeaderArea";
import { InspectorArea } from "./InspectorArea";
import { PanelBoundary } from "./PanelBoundary";
import type { HostActions } from "./ReadPanel";
import { PageTreeArea, SidebarArea } from "./SidebarArea";
import { createWorkspaceParts, WorkspacePartsProvider } from "./state/WorkspaceParts";
import { useWorkspaceOperations } from "./useWorkspaceOperations";
import { WorkspaceContext } from "./workspaceContext";
import { WorkspaceEffects } from "./WorkspaceEffects";
import { GraphArea, ReadArea, ReviewArea, ViewTabs } from "./WorkspaceViews";
import "./workspace.css";

export interface WikiWorkspaceProps {
  hostActions?: HostActions;
  /** Receives the unsaved-changes guard while the workspace is shown. */
  guardSlot?: GuardSlot;
  /** Stand-ins for tests; the application passes none. */
  client?: WikiClient;
  shell?: Shell;
}

export function WikiWorkspace(props: WikiWorkspaceProps) {
  const [parts] = useState(() => createWorkspaceParts());
  return (
    <WorkspacePartsProvider parts={parts}>
      <WorkspaceScreen {...props} />
    </WorkspacePartsProvider>
  );
}

function WorkspaceScreen({ hostActions, guardSlot, client = defaultClient, shell = defaultShell }: WikiWorkspaceProps) {
  const { page, commands, graphView, context } = useWorkspaceOperations(client, shell);
  const guard = page.confirmDiscardChanges;
  useEffect(() => {
    if (guardSlot === undefined) return;
    guardSlot.current = guard;
    return () => {
      if (guardSlot.current === guard) guardSlot.current = null;
    };
  }, [guardSlot, guard]);
  return (
    <WorkspaceContext.Provider value={context}>
      <div className="wiki-tab" data-testid="wiki-tab">
        <HeaderArea commands={commands} results={<SearchArea commands={commands} />} />
        <Banners page={page} />
        <div className="wiki-body">
          <SidebarArea
            commands={commands}
            workflowPanel={
              <PanelBoundary>
                <WorkflowPanel client={client} shell={shell} />
              </PanelBoundary>
            }
            askPanel={
              <PanelBoundary>
                <AskPanel client={client} />
              </PanelBoundary>
            }
            pageTree={<PageTreeArea page={page} commands={commands} />}
          />
          <div className="wiki-main">
            <ViewTabs graphView={graphView} />
            <div className="wiki-view">
              <EditorArea client={client} shell={shell} page={page} commands={commands} />
              <ReadArea client={client} page={page} hostActions={hostActions} />
              <GraphArea client={client} graphView={graphView} />
              <ReviewArea client={client} />
            </div>
          </div>
          <InspectorArea client={client} shell={shell} />
        </div>
        <DialogArea page={page} />
      </div>
      <WorkspaceEffects page={page} />
    </WorkspaceContext.Provider>
  );
}
