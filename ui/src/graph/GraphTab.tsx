// The Graph tab as the workspace shows it: the filtered graph and the ids
// related to the focus, derived from the graph-view part, handed to the panel.
import { useMemo } from "react";
import type { WikiClient } from "../wikiClient";
import { useGraphViewState, useGraphViewStatePart } from "../workspace/state/graphViewState";
import { usePageSession } from "../workspace/state/pageSession";
import { filterGraph, graphRelatedIds } from "./graphModel";
import { GraphPanel } from "./GraphPanel";
import { useFocusedBlock, type GraphView } from "./useGraphView";
import "./graph.css";

interface GraphTabProps {
  view: GraphView;
  client: WikiClient;
}

export function GraphTab({ view, client }: GraphTabProps) {
  const part = useGraphViewStatePart();
  const state = useGraphViewState(
    "graph",
    "graphMode",
    "graphQuery",
    "graphKinds",
    "graphLayers",
    "selectedEdge",
    "graphFocusId",
    "graphZoom",
    "graphPan",
  );
  const { selectedPage, selectedBlockId } = usePageSession("selectedPage", "selectedBlockId");
  const focusedBlock = useFocusedBlock(client, state.graphFocusId);
  const filteredGraph = useMemo(
    () => filterGraph(state.graph, { kinds: state.graphKinds, layers: state.graphLayers, query: state.graphQuery }),
    [state.graph, state.graphKinds, state.graphLayers, state.graphQuery],
  );
  const relatedIds = useMemo(
    () => graphRelatedIds(filteredGraph, state.graphFocusId),
    [filteredGraph, state.graphFocusId],
  );
  return (
    <GraphPanel
      filteredGraph={filteredGraph}
      graphMode={state.graphMode}
      graphQuery={state.graphQuery}
      graphKinds={state.graphKinds}
      graphLayers={state.graphLayers}
      graphFocusId={state.graphFocusId}
      graphRelatedIds={relatedIds}
      graphZoom={state.graphZoom}
      graphPan={state.graphPan}
      selectedEdge={state.selectedEdge}
      selectedPage={selectedPage}
      selectedBlockId={selectedBlockId}
      focusedBlock={focusedBlock}
      onQueryChange={part.setGraphQuery}
      onKindsChange={part.setGraphKinds}
      onLayersChange={part.setGraphLayers}
      onToggleKind={view.toggleGraphKind}
      onToggleLayer={view.toggleGraphLayer}
      onLoadGraph={(mode) => void view.openGraph(mode)}
      onOpenNode={(id) => void view.openGraphNode(id)}
      onFocusNode={part.setGraphFocusId}
      onSelectEdge={part.setSelectedEdge}
      onZoomChange={part.setGraphZoom}
      onPanChange={part.setGraphPan}
      onResetViewport={view.resetGraphViewport}
      onFocusCurrent={view.focusCurrentInGraph}
    />
  );
}
