// The Graph tab: header with the scope and counts, the mode buttons, the
// search, kind and layer filters, zoom and pan, then the drawing with its
// edge list beside the node details.
import { RefreshCw, Search, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { Block } from "../wikiClient";
import type { GraphMode } from "../workspace/state/graphViewState";
import { GraphCanvas, type ValueUpdate } from "./GraphCanvas";
import {
  edgeColor,
  graphEdgeKinds,
  graphLayerOptions,
  graphLayers,
  graphRenderLimits,
  panBy,
  zoomIn,
  zoomOut,
  zoomPercent,
  type Graph,
  type GraphEdge,
  type GraphLayer,
  type PanDirection,
  type Point,
} from "./graphModel";
import { GraphSidePanel } from "./GraphSidePanel";

export interface GraphPanelProps {
  filteredGraph: Graph | null;
  graphMode: GraphMode;
  graphQuery: string;
  graphKinds: readonly string[];
  graphLayers: readonly GraphLayer[];
  graphFocusId: string | null;
  graphRelatedIds: ReadonlySet<string>;
  graphZoom: number;
  graphPan: Point;
  selectedEdge: GraphEdge | null;
  selectedPage: string | null;
  selectedBlockId: string | null;
  focusedBlock: Block | null;
  onQueryChange: (query: string) => void;
  onKindsChange: (kinds: string[]) => void;
  onLayersChange: (layers: GraphLayer[]) => void;
  onToggleKind: (kind: string) => void;
  onToggleLayer: (layer: GraphLayer) => void;
  onLoadGraph: (mode: GraphMode) => void;
  onOpenNode: (id: string) => void;
  onFocusNode: (id: string) => void;
  onSelectEdge: (edge: GraphEdge | null) => void;
  onZoomChange: (zoom: ValueUpdate<number>) => void;
  onPanChange: (pan: ValueUpdate<Point>) => void;
  onResetViewport: () => void;
  onFocusCurrent: () => void;
}

const panButtons: { direction: PanDirection; key: string }[] = [
  { direction: "up", key: "wiki.graph.up" },
  { direction: "left", key: "wiki.graph.left" },
  { direction: "right", key: "wiki.graph.right" },
  { direction: "down", key: "wiki.graph.down" },
];

const toggleClass = (active: boolean) => "wiki-graph-toggle" + (active ? " wiki-graph-toggle-active" : "");

export function GraphPanel(props: GraphPanelProps) {
  const { t } = useTranslation();
  const graph = props.filteredGraph;
  const limits = graphRenderLimits(graph);
  const scope =
    props.graphMode === "selected"
      ? (props.selectedBlockId ?? t("wiki.graph.selectedBlock"))
      : props.graphMode === "page"
        ? (props.selectedPage ?? t("wiki.graph.selectedPage"))
        : t("wiki.graph.global");
  const counts = t("wiki.graph.nodesRefs", { nodes: graph?.nodes.length ?? 0, refs: graph?.edges.length ?? 0 });
  const summary = [scope, counts];
  if (limits.compact) summary.push(t("wiki.graph.compact", { nodes: limits.nodeLimit, refs: limits.edgeLimit }));
  const modeButton = (mode: GraphMode, label: string, disabled: boolean) => (
    <button
      type="button"
      data-testid={`wiki-graph-mode-${mode}`}
      className={props.graphMode === mode ? "wiki-accent-fill" : undefined}
      disabled={disabled}
      onClick={() => props.onLoadGraph(mode)}
    >
      {t(label)}
    </button>
  );

  return (
    <div className="wiki-graph-panel" data-testid="wiki-graph-panel">
      <div className="wiki-graph-header">
        <h2>{t("wiki.graph.title")}</h2>
        <div className="wiki-graph-summary" data-testid="wiki-graph-summary">
          {summary.join(" / ")}
        </div>
      </div>
      <div className="wiki-graph-row">
        {modeButton("global", "wiki.graph.global", false)}
        {modeButton("page", "wiki.toolbar.page", props.selectedPage === null)}
        {modeButton("selected", "wiki.toolbar.block", props.selectedBlockId === null)}
        <button type="button" data-testid="wiki-graph-refresh" onClick={() => props.onLoadGraph(props.graphMode)}>
          <RefreshCw size={12} />
          {t("wiki.refresh")}
        </button>
        <button
          type="button"
          data-testid="wiki-graph-focus-current"
          disabled={props.selectedBlockId === null && props.selectedPage === null}
          onClick={props.onFocusCurrent}
        >
          {t("wiki.graph.focusCurrent")}
        </button>
      </div>
      <div className="wiki-graph-row">
        <label className="wiki-graph-search">
          <Search size={12} />
          <input
            data-testid="wiki-graph-search"
            value={props.graphQuery}
            placeholder={t("wiki.graph.findNodes")}
            onChange={(event) => props.onQueryChange(event.target.value)}
          />
          {props.graphQuery !== "" && (
            <button
              type="button"
              data-testid="wiki-graph-search-clear"
              title={t("wiki.clear")}
              onClick={() => props.onQueryChange("")}
            >
              <X size={12} />
            </button>
          )}
        </label>
        <button type="button" data-testid="wiki-graph-all-refs" onClick={() => props.onKindsChange([...graphEdgeKinds])}>
          {t("wiki.graph.allRefs")}
        </button>
        <button type="button" data-testid="wiki-graph-no-refs" onClick={() => props.onKindsChange([])}>
          {t("wiki.graph.none")}
        </button>
        <button
          type="button"
          className="wiki-graph-risk-button"
          data-testid="wiki-graph-risk"
          onClick={() => props.onQueryChange("review_risk")}
        >
          {t("wiki.graph.risk")}
        </button>
        <span className="wiki-graph-group">
          <button type="button" data-testid="wiki-graph-zoom-out" onClick={() => props.onZoomChange(zoomOut)}>
            -
          </button>
          <button type="button" data-testid="wiki-graph-zoom-reset" onClick={props.onResetViewport}>
            {zoomPercent(props.graphZoom)}
          </button>
          <button type="button" data-testid="wiki-graph-zoom-in" onClick={() => props.onZoomChange(zoomIn)}>
            +
          </button>
        </span>
        <span className="wiki-graph-group">
          {panButtons.map(({ direction, key }) => (
            <button
              type="button"
              key={direction}
              data-testid={`wiki-graph-pan-${direction}`}
              onClick={() => props.onPanChange((pan) => panBy(pan, direction))}
            >
              {t(key)}
            </button>
          ))}
        </span>
      </div>
      <div className="wiki-graph-row">
        {graphEdgeKinds.map((kind) => (
          <button
            type="button"
            key={kind}
            data-testid={`wiki-graph-kind-${kind}`}
            className={toggleClass(props.graphKinds.includes(kind))}
            onClick={() => props.onToggleKind(kind)}
          >
            <span className="wiki-graph-dot" style={{ background: edgeColor(kind) }} />
            {kind}
          </button>
        ))}
      </div>
      <div className="wiki-graph-row">
        <button type="button" data-testid="wiki-graph-all-layers" onClick={() => props.onLayersChange([...graphLayers])}>
          {t("wiki.graph.allLayers")}
        </button>
        {graphLayerOptions.map(({ value, labelKey, label }) => (
          <button
            type="button"
            key={value}
            data-testid={`wiki-graph-layer-${value}`}
            className={toggleClass(props.graphLayers.includes(value))}
            onClick={() => props.onToggleLayer(value)}
          >
            {t(labelKey, { defaultValue: label })}
          </button>
        ))}
      </div>
      {graph !== null && graph.nodes.length > 0 ? (
        <>
          {(limits.hiddenNodeCount > 0 || limits.hiddenEdgeCount > 0) && (
            <p className="wiki-graph-notice" data-testid="wiki-graph-compact-notice">
              {t("wiki.graph.compactNotice", { nodes: limits.hiddenNodeCount, refs: limits.hiddenEdgeCount })}
            </p>
          )}
          <div className="wiki-graph-grid">
            <GraphCanvas
              graph={graph}
              focusId={props.graphFocusId}
              relatedIds={props.graphRelatedIds}
              zoom={props.graphZoom}
              pan={props.graphPan}
              onFocusNode={props.onFocusNode}
              onSelectEdge={props.onSelectEdge}
              onOpenNode={props.onOpenNode}
              onZoomChange={props.onZoomChange}
            />
            <GraphSidePanel
              graph={graph}
              focusId={props.graphFocusId}
              focusedBlock={props.focusedBlock}
              selectedEdge={props.selectedEdge}
              onFocusNode={props.onFocusNode}
              onOpenNode={props.onOpenNode}
              onSelectEdge={props.onSelectEdge}
            />
          </div>
        </>
      ) : (
        <p className="wiki-graph-empty" data-testid="wiki-graph-no-data">
          {t("wiki.graph.noData")}
        </p>
      )}
    </div>
  );
}
