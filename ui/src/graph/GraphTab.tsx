// The Graph tab as the workspace shows it: the filtered graph and the ids
// related to the focus, derived from the view's state, handed to the panel.
import { useMemo } from "react";
import type { WorkspaceSetters, WorkspaceState } from "../workspace/workspaceState";
import { filterGraph, graphRelatedIds } from "./graphModel";
import { GraphPanel } from "./GraphPanel";
import type { GraphView } from "./useGraphView";
import "./graph.css";

interface GraphTabProps {
  view: GraphView;
  state: WorkspaceState;
  set: WorkspaceSetters;
}

export function GraphTab({ view, state, set }: GraphTabProps) {
  const filteredGraph = useMemo(
    () => filterGraph(view.graph, { kinds: view.graphKinds, layers: view.graphLayers, query: view.graphQuery }),
    [view.graph, view.graphKinds, view.graphLayers, view.graphQuery],
  );
  const relatedIds = useMemo(
    () => graphRelatedIds(filteredGraph, state.graphFocusId),
    [filteredGraph, state.graphFocusId],
  );
  return (
    <GraphPanel
      filteredGraph={filteredGraph}
      graphMode={view.graphMode}
      graphQuery={view.graphQuery}
      graphKinds={view.graphKinds}
      graphLayers={view.graphLayers}
      graphFocusId={state.graphFocusId}
      graphRelatedIds={relatedIds}
      graphZoom={state.graphZoom}
      graphPan={state.graphPan}
      selectedEdge={view.selectedEdge}
      selectedPage={state.selectedPage}
      selectedBlockId={state.selectedBlockId}
      focusedBlock={view.focusedBlock}
      onQueryChange={view.setGraphQuery}
      onKindsChange={view.setGraphKinds}
      onLayersChange={view.setGraphLayers}
      onToggleKind={view.toggleGraphKind}
      onToggleLayer={view.toggleGraphLayer}
      onLoadGraph={(mode) => void view.openGraph(mode)}
      onOpenNode={(id) => void view.openGraphNode(id)}
      onFocusNode={set.setGraphFocusId}
      onSelectEdge={view.setSelectedEdge}
      onZoomChange={set.setGraphZoom}
      onPanChange={set.setGraphPan}
      onResetViewport={view.resetGraphViewport}
      onFocusCurrent={view.focusCurrentInGraph}
    />
  );
}
