// "Node details": the focused node with its formula preview and links, or,
// without one, the best-connected nodes; then the selected reference.
import { FileText, LocateFixed } from "lucide-react";
import { useTranslation } from "react-i18next";
import { renderMath } from "../dialect/math";
import type { Block } from "../wikiClient";
import {
  bestConnectedNodes,
  edgeColor,
  graphLinks,
  sourceLocation,
  stripMathFences,
  type Graph,
  type GraphEdge,
  type GraphNode,
} from "./graphModel";

const LINK_LIMIT = 16;
const BEST_CONNECTED = 8;

export interface GraphSidePanelProps {
  graph: Graph;
  focusId: string | null;
  focusedBlock: Block | null;
  selectedEdge: GraphEdge | null;
  onFocusNode: (id: string) => void;
  onOpenNode: (id: string) => void;
  onSelectEdge: (edge: GraphEdge | null) => void;
}

/** The formula a focused math node shows, or empty when it shows none. */
export function formulaPreviewSource(node: GraphNode, focusedBlock: Pick<Block, "id" | "kind" | "content"> | null): string {
  const block = focusedBlock !== null && focusedBlock.id === node.id ? focusedBlock : null;
  if (node.kind !== "math" && block?.kind !== "math") return "";
  const content = block?.content ?? "";
  return stripMathFences(content !== "" ? content : node.label);
}

function NodeDetails({ node, ...props }: GraphSidePanelProps & { node: GraphNode }) {
  const { t } = useTranslation();
  const { incoming, outgoing } = graphLinks(props.graph, node.id);
  const formula = formulaPreviewSource(node, props.focusedBlock);
  const links = [...outgoing, ...incoming].slice(0, LINK_LIMIT);
  return (
    <div className="wiki-graph-node-details" data-testid="wiki-graph-node-details">
      <div className="wiki-graph-node-label" title={node.id}>
        {node.label || node.id}
      </div>
      <div className="wiki-graph-mono">{node.id}</div>
      <div>{node.kind}</div>
      {node.verification && (
        <div className={node.review_risk ? "wiki-graph-risk" : undefined}>{node.verification}</div>
      )}
      <div>{t("wiki.graph.inboundOutbound", { inbound: incoming.length, outbound: outgoing.length })}</div>
      {formula !== "" && (
        <div>
          <h4>{t("wiki.graph.formulaPreview")}</h4>
          <div
            className="wiki-graph-formula-preview wiki-math"
            data-testid="wiki-graph-formula-preview"
            dangerouslySetInnerHTML={{ __html: renderMath(formula, true) }}
          />
        </div>
      )}
      <button type="button" data-testid="wiki-graph-open-node" onClick={() => props.onOpenNode(node.id)}>
        <FileText size={12} />
        {t("wiki.open")}
      </button>
      <div className="wiki-graph-links">
        {links.map((edge, k) => {
          const other = edge.source === node.id ? edge.target : edge.source;
          const location = sourceLocation(edge);
          return (
            <button
              type="button"
              key={k}
              className="wiki-graph-link"
              data-testid="wiki-graph-link"
              onClick={() => props.onFocusNode(other)}
              onDoubleClick={() => props.onOpenNode(other)}
            >
              <span className="wiki-graph-dot" style={{ background: edgeColor(edge.kind) }} />
              <span>{edge.kind}</span>
              <span className="wiki-graph-mono">{other}</span>
              {edge.raw_text && <span className="wiki-graph-muted">{edge.raw_text}</span>}
              {location !== "" && <span className="wiki-graph-muted">{location}</span>}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function SelectedEdge({ edge, ...props }: GraphSidePanelProps & { edge: GraphEdge }) {
  const { t } = useTranslation();
  const location = sourceLocation(edge);
  return (
    <div className="wiki-graph-selected-edge" data-testid="wiki-graph-selected-edge">
      <h4>{t("wiki.graph.selectedRef")}</h4>
      <div>{edge.kind}</div>
      <div className="wiki-graph-cut" title={edge.source}>
        {t("wiki.graph.from", { value: edge.source })}
      </div>
      <div className="wiki-graph-cut" title={edge.target}>
        {t("wiki.graph.to", { value: edge.target })}
      </div>
      {edge.src_page && <div className="wiki-graph-mono">{location}</div>}
      {edge.raw_text && <pre className="wiki-graph-raw-box">{edge.raw_text}</pre>}
      <div className="wiki-graph-button-row">
        {edge.src_block_id && (
          <button type="button" onClick={() => props.onOpenNode(edge.src_block_id!)}>
            {t("wiki.graph.openSourceBlock")}
          </button>
        )}
        <button type="button" onClick={() => props.onOpenNode(edge.target)}>
          {t("wiki.graph.openTarget")}
        </button>
        <button type="button" onClick={() => props.onSelectEdge(null)}>
          {t("wiki.graph.clearRef")}
        </button>
      </div>
    </div>
  );
}

export function GraphSidePanel(props: GraphSidePanelProps) {
  const { t } = useTranslation();
  const node = props.graph.nodes.find((candidate) => candidate.id === props.focusId);
  return (
    <div className="wiki-graph-side" data-testid="wiki-graph-side">
      <h3>{t("wiki.graph.nodeDetails")}</h3>
      {node !== undefined ? (
        <NodeDetails {...props} node={node} />
      ) : (
        <div>
          <p className="wiki-graph-muted">{t("wiki.graph.focusHint")}</p>
          {bestConnectedNodes(props.graph, BEST_CONNECTED).map(({ node: best, degree }) => (
            <button
              type="button"
              key={best.id}
              className="wiki-graph-link"
              data-testid="wiki-graph-best-node"
              onClick={() => props.onFocusNode(best.id)}
            >
              <LocateFixed size={12} />
              <span>{best.label || best.id}</span>
              <span className="wiki-graph-muted">{degree}</span>
            </button>
          ))}
        </div>
      )}
      {props.selectedEdge !== null && <SelectedEdge {...props} edge={props.selectedEdge} />}
    </div>
  );
}
