// The drawing of the filtered graph (edges first, nodes on top) in a
// zoomable, pannable window over the layout space, and below it the list of
// the graph's first edges, drawn or not.
import { GitBranch } from "lucide-react";
import { useMemo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  edgeColor,
  edgeTooltip,
  layoutGraph,
  nodeCaption,
  nodeFill,
  nodeTooltip,
  viewBox,
  wheelZoom,
  type Graph,
  type GraphEdge,
  type Point,
} from "./graphModel";

export const EDGE_LIST_LIMIT = 120;

export type ValueUpdate<T> = T | ((previous: T) => T);

export interface GraphCanvasProps {
  graph: Graph;
  focusId: string | null;
  relatedIds: ReadonlySet<string>;
  zoom: number;
  pan: Point;
  onFocusNode: (id: string) => void;
  onSelectEdge: (edge: GraphEdge) => void;
  onOpenNode: (id: string) => void;
  onZoomChange: (zoom: ValueUpdate<number>) => void;
}

/** Selecting an edge focuses the block that holds it, else its source. */
export function selectEdge(edge: GraphEdge, props: Pick<GraphCanvasProps, "onSelectEdge" | "onFocusNode">) {
  props.onSelectEdge(edge);
  props.onFocusNode(edge.src_block_id ?? edge.source);
}

// A button inside an edge row: its click does not also select the row.
function RowButton(props: { className: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className={props.className}
      onClick={(event) => {
        event.stopPropagation();
        props.onClick();
      }}
    >
      {props.children}
    </button>
  );
}

// Dark text on a white halo, readable over edges and other nodes.
function NodeLabel(props: { x: number; y: number; size: number; halo: number; children: ReactNode }) {
  return (
    <text
      x={props.x}
      y={props.y}
      fontSize={props.size}
      fill="#111827"
      stroke="#ffffff"
      strokeWidth={props.halo}
      paintOrder="stroke"
    >
      {props.children}
    </text>
  );
}

export function GraphCanvas(props: GraphCanvasProps) {
  const { t } = useTranslation();
  const { graph, focusId, relatedIds } = props;
  const layout = useMemo(() => layoutGraph(graph), [graph]);
  const focused = focusId !== null;
  const touchesFocus = (edge: GraphEdge) => focused && (edge.source === focusId || edge.target === focusId);

  return (
    <div className="wiki-graph-canvas" data-testid="wiki-graph-canvas">
      <svg
        className="wiki-graph-drawing"
        data-testid="wiki-graph-drawing"
        viewBox={viewBox(props.zoom, props.pan)}
        preserveAspectRatio="xMidYMid meet"
        width="100%"
        height={420}
        onWheel={(event) => {
          const delta = event.deltaY;
          props.onZoomChange((zoom) => wheelZoom(zoom, delta));
        }}
      >
        {layout.edges.map((edge, k) => {
          const from = layout.positions.get(edge.source);
          const to = layout.positions.get(edge.target);
          if (!from || !to) return null;
          const near = touchesFocus(edge);
          return (
            <line
              key={k}
              data-testid="wiki-graph-edge"
              x1={from.x}
              y1={from.y}
              x2={to.x}
              y2={to.y}
              stroke={edgeColor(edge.kind)}
              strokeOpacity={!focused ? 0.45 : near ? 0.9 : 0.18}
              strokeWidth={near ? 2.2 : 1}
              style={{ cursor: "pointer" }}
              onClick={() => selectEdge(edge, props)}
            >
              <title>{edgeTooltip(edge)}</title>
            </line>
          );
        })}
        {layout.nodes.map((node) => {
          const at = layout.positions.get(node.id)!;
          const isFocus = node.id === focusId;
          const isRelated = !isFocus && relatedIds.has(node.id);
          return (
            <g
              key={node.id}
              className="wiki-graph-node"
              data-testid="wiki-graph-node"
              data-node-id={node.id}
              opacity={focused && !isFocus && !isRelated ? 0.35 : 1}
              style={{ cursor: "pointer" }}
              onClick={() => props.onFocusNode(node.id)}
              onDoubleClick={() => props.onOpenNode(node.id)}
            >
              <title>{nodeTooltip(node)}</title>
              <circle
                cx={at.x}
                cy={at.y}
                r={isFocus ? 14 : isRelated ? 12 : 10}
                fill={nodeFill(node)}
                stroke={isFocus ? "#facc15" : isRelated ? "#60a5fa" : "#475569"}
                strokeWidth={isFocus ? 2.5 : 1.5}
              />
              <NodeLabel x={at.x + 14} y={at.y + 4} size={11} halo={3}>
                {nodeCaption(node)}
              </NodeLabel>
              <NodeLabel x={at.x + 14} y={at.y + 17} size={9} halo={2}>
                {node.verification ?? node.kind}
              </NodeLabel>
            </g>
          );
        })}
      </svg>
      <div className="wiki-graph-edge-list">
        {graph.edges.slice(0, EDGE_LIST_LIMIT).map((edge, k) => {
          const highlighted =
            focused && (focusId === edge.source || focusId === edge.target || focusId === edge.src_block_id);
          return (
            <div
              key={k}
              className={"wiki-graph-edge-row" + (highlighted ? " wiki-graph-edge-row-focused" : "")}
              data-testid="wiki-graph-edge-row"
              onClick={() => selectEdge(edge, props)}
            >
              <GitBranch size={12} />
              <RowButton className="wiki-graph-edge-end" onClick={() => props.onOpenNode(edge.source)}>
                {edge.source}
              </RowButton>
              <span className="wiki-graph-edge-kind">{`-- ${edge.kind} --`}</span>
              <RowButton className="wiki-graph-edge-end" onClick={() => props.onOpenNode(edge.target)}>
                {edge.target}
              </RowButton>
              {edge.raw_text && <span className="wiki-graph-edge-raw">{edge.raw_text}</span>}
              <RowButton className="wiki-graph-edge-focus" onClick={() => props.onFocusNode(edge.source)}>
                {t("wiki.graph.focus")}
              </RowButton>
            </div>
          );
        })}
      </div>
    </div>
  );
}
