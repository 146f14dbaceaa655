// The health panel of the right column: the back end's health report with
// its repairs, and the ways from a finding to its block, a search or the
// graph.
import type { WikiClient } from "../wikiClient";
import { useActivity } from "../workspace/state/activityState";
import { useHealthState } from "../workspace/state/healthState";
import { useWorkspace } from "../workspace/workspaceContext";
import { healthReportOf } from "./healthReport";
import { HealthPanelView, type HealthActions } from "./HealthPanelView";
import { useHealthRepairs } from "./useHealthRepairs";
import "./health.css";

export function HealthPanel({ client }: { client: WikiClient }) {
  const workspace = useWorkspace();
  const { health } = useHealthState("health");
  const { busy } = useActivity("busy");
  const repairs = useHealthRepairs(client);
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
  return (
    <HealthPanelView report={health === null ? null : healthReportOf(health)} busy={busy} actions={actions} />
  );
}
