// One panel of the workspace on its own: the parts it reads, seeded as the
// test says, the workspace's operations over them, and a back end — not the
// whole screen. The parts are returned, so the test reads what the panel
// changed where the panel keeps it.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { i18n } from "../i18n";
import type { Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import { createWorkspaceParts, WorkspacePartsProvider, type PartSeeds } from "../workspace/state/WorkspaceParts";
import { useWorkspaceOperations, type WorkspaceOperations } from "../workspace/useWorkspaceOperations";
import { WorkspaceContext } from "../workspace/workspaceContext";

interface PanelOptions {
  client: WikiClient;
  shell?: Shell;
  seeds?: PartSeeds;
}

const noShell = {} as Shell;
const defaultLayout = {
  sidebarOpen: true,
  pageTreeOpen: true,
  workflowPanelOpen: true,
  askPanelOpen: true,
  graphZoom: 1,
  graphPan: { x: 0, y: 0 },
};

function Operations(props: { client: WikiClient; shell: Shell; panel: (ops: WorkspaceOperations) => ReactNode }) {
  const operations = useWorkspaceOperations(props.client, props.shell);
  return <WorkspaceContext.Provider value={operations.context}>{props.panel(operations)}</WorkspaceContext.Provider>;
}

/** Mounts the panel `panel` makes from the workspace's operations. */
export function renderPanel(panel: (ops: WorkspaceOperations) => ReactNode, options: PanelOptions) {
  const parts = createWorkspaceParts(options.seeds, defaultLayout);
  render(
    <I18nextProvider i18n={i18n}>
      <WorkspacePartsProvider parts={parts}>
        <Operations client={options.client} shell={options.shell ?? noShell} panel={panel} />
      </WorkspacePartsProvider>
    </I18nextProvider>,
  );
  return parts;
}
