// The right column: the block inspector and the health panel, each tried
// again when what it shows changes after it failed.
import { HealthPanel } from "../health/HealthPanel";
import { BlockInspector } from "../review/BlockInspector";
import type { Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import { PanelBoundary } from "./PanelBoundary";
import { useHealthState } from "./state/healthState";
import { usePageSession } from "./state/pageSession";

export function InspectorArea({ client, shell }: { client: WikiClient; shell: Shell }) {
  return (
    <aside className="wiki-inspector" data-testid="wiki-inspector">
      <InspectorBoundary client={client} shell={shell} />
      <HealthBoundary client={client} />
    </aside>
  );
}

function InspectorBoundary({ client, shell }: { client: WikiClient; shell: Shell }) {
  const { selectedBlockId } = usePageSession("selectedBlockId");
  return (
    <PanelBoundary resetKey={selectedBlockId}>
      <BlockInspector client={client} shell={shell} />
    </PanelBoundary>
  );
}

function HealthBoundary({ client }: { client: WikiClient }) {
  const { health } = useHealthState("health");
  return (
    <PanelBoundary resetKey={health}>
      <HealthPanel client={client} />
    </PanelBoundary>
  );
}
