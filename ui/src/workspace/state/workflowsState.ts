// The AI Organize tasks as first listed, and whether the AI Organize and Ask
// panels are open.
import type { WikiWorkflowTask } from "../../wikiClient";
import { definePart } from "./part";

export interface WorkflowsState {
  workflowTasks: WikiWorkflowTask[];
  workflowPanelOpen: boolean;
  askPanelOpen: boolean;
}

export const workflowsState = definePart(
  "workflows",
  (): WorkflowsState => ({ workflowTasks: [], workflowPanelOpen: true, askPanelOpen: true }),
);

export const useWorkflowsStatePart = workflowsState.useStore;
export const useWorkflowsState = workflowsState.useFields;
