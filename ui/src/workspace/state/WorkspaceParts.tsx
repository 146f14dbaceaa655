// The workspace's state as its parts: each made here, each handed down by
// its own provider. The stores never change identity, so the providers
// themselves re-render nothing; a component renders again only for the
// fields it reads.
import type { ReactNode } from "react";
import { readStoredLayout, type StoredLayout } from "../storage";
import { activityState, type ActivityState } from "./activityState";
import { bannersState, type BannersState } from "./bannersState";
import { graphViewState, type GraphViewState } from "./graphViewState";
import { healthState, type HealthState } from "./healthState";
import { layoutState, type LayoutState } from "./layoutState";
import { pageSession, type PageSession } from "./pageSession";
import type { Part } from "./part";
import { searchState, type SearchState } from "./searchState";
import { wikiListing, type WikiListing } from "./wikiListing";
import { workflowsState, type WorkflowsState } from "./workflowsState";

export interface WorkspaceParts {
  session: Part<PageSession>;
  listing: Part<WikiListing>;
  search: Part<SearchState>;
  graph: Part<GraphViewState>;
  health: Part<HealthState>;
  workflows: Part<WorkflowsState>;
  banners: Part<BannersState>;
  layout: Part<LayoutState>;
  activity: Part<ActivityState>;
}

/** Fields to start a part with, in place of its defaults. */
export type PartSeeds = {
  [K in keyof WorkspaceParts]?: WorkspaceParts[K] extends Part<infer S> ? Partial<S> : never;
};

/** The parts of a fresh workspace: the stored layout choices, then the seeds. */
export function createWorkspaceParts(seeds: PartSeeds = {}, stored: StoredLayout = readStoredLayout()): WorkspaceParts {
  const { sidebarOpen, pageTreeOpen, workflowPanelOpen, askPanelOpen, graphZoom, graphPan } = stored;
  return {
    session: pageSession.create(seeds.session),
    listing: wikiListing.create(seeds.listing),
    search: searchState.create(seeds.search),
    graph: graphViewState.create({ graphZoom, graphPan, ...seeds.graph }),
    health: healthState.create(seeds.health),
    workflows: workflowsState.create({ workflowPanelOpen, askPanelOpen, ...seeds.workflows }),
    banners: bannersState.create(seeds.banners),
    layout: layoutState.create({ sidebarOpen, pageTreeOpen, ...seeds.layout }),
    activity: activityState.create(seeds.activity),
  };
}

export function WorkspacePartsProvider({ parts, children }: { parts: WorkspaceParts; children?: ReactNode }) {
  return (
    <pageSession.Provider part={parts.session}>
      <wikiListing.Provider part={parts.listing}>
        <searchState.Provider part={parts.search}>
          <graphViewState.Provider part={parts.graph}>
            <healthState.Provider part={parts.health}>
              <workflowsState.Provider part={parts.workflows}>
                <bannersState.Provider part={parts.banners}>
                  <layoutState.Provider part={parts.layout}>
                    <activityState.Provider part={parts.activity}>{children}</activityState.Provider>
                  </layoutState.Provider>
                </bannersState.Provider>
              </workflowsState.Provider>
            </healthState.Provider>
          </graphViewState.Provider>
        </searchState.Provider>
      </wikiListing.Provider>
    </pageSession.Provider>
  );
}
