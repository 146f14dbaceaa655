// The health panel of the right column: the back end's health report with
// its repairs, and the ways from a finding to its block, a search or the
// graph.
import { useWorkspace } from "../workspace/workspaceContext";
import { healthReportOf } from "./healthReport";
import { HealthPanelView, type HealthActions } from "./HealthPanelView";
import { useHealthRepairs, type HealthRepairHost } from "./useHealthRepairs";
import "./health.css";

export function HealthPanel(host: HealthRepairHost) {
  const workspace = useWorkspace();
  const repairs = useHealthRepairs(workspace, host);
  const actions: HealthActions = {
    refresh: () => void repairs.refreshHealth(),
    assignMissingAnchors: () => void repairs.assignMissingAnchors(),
    fixAllDuplicateAnchors: () => void repairs.fixAllDuplicateAnchors(),
    fixOneDuplicateAnchor: (anchor) => void repairs.fixOneDuplicateAnchor(anchor),
    rewriteReference: (target, initial) => void repairs.rewriteReference(target, initial),
    openPage: (pageId) => void workspace.openPage(pageId),
    openBlock: (pageId, blockId) => void workspace.openBlock(pageId, blockId),
    search: workspace.searchForTarget,
    openGraph: (blockId, target) => void workspace.openGraphAtReference(blockId, target),
  };
  const health = workspace.state.health;
  return (
    <HealthPanelView
      report={health === null ? null : healthReportOf(health)}
      busy={workspace.state.busy}
      actions={actions}
    />
  );
}
