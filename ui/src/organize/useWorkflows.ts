// The AI Organize panel's operations: the task list and the selected task's
// events, starting ingest and maintenance plans, and Apply, Cancel and
// Resume. Commands answer only when their whole work is done; the panel
// re-reads the task after each one.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { PickedFile, Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import { useBannersPart } from "../workspace/state/bannersState";
import { usePageSessionPart } from "../workspace/state/pageSession";
import { useWorkflowsStatePart } from "../workspace/state/workflowsState";
import { useWorkspace } from "../workspace/workspaceContext";
import { failedStepsText, type TaskOutcome } from "./workflowDetails";

export const WORKFLOW_LIST_LIMIT = 20;

export interface WorkflowOperation {
  id: string;
  action: string;
  title: string;
  description: string;
  payload?: unknown;
  status: string;
  result?: unknown;
  error?: string | null;
}

export interface WorkflowTask extends TaskOutcome {
  id: string;
  kind: string;
  title: string;
  status: string;
  plan: { summary: string; operations: WorkflowOperation[] };
  report: { applied: number };
}

export interface WorkflowEvent {
  id: number;
  message: string;
}

interface StatusView {
  task: WorkflowTask;
  events: WorkflowEvent[];
}

type TaskAction = "apply" | "cancel" | "resume";

const actionNotices: Record<TaskAction, string> = {
  apply: "wiki.notices.workflowApplied",
  cancel: "wiki.notices.workflowCancelled",
  resume: "wiki.notices.workflowResumed",
};

/** The selected id's task, else the first one, else none. */
export function selectedTaskOf(tasks: WorkflowTask[], id: string | null): WorkflowTask | null {
  return tasks.find((task) => task.id === id) ?? tasks[0] ?? null;
}

export function useWorkflows(client: WikiClient, shell: Shell) {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  const session = usePageSessionPart();
  const banners = useBannersPart();
  const workflows = useWorkflowsStatePart();
  const [tasks, setTasks] = useState<WorkflowTask[]>(workflows.get().workflowTasks);
  const [selectedId, setSelectedIdState] = useState<string | null>(null);
  const [events, setEvents] = useState<WorkflowEvent[]>([]);
  const [busy, setBusy] = useState(false);
  const [busyMessage, setBusyMessage] = useState<string | null>(null);
  // What is selected now, for answers that arrive after an await.
  const selected = useRef<string | null>(null);
  const listed = useRef<WorkflowTask[]>(tasks);

  const storeTasks = (update: (list: WorkflowTask[]) => WorkflowTask[]) => {
    listed.current = update(listed.current);
    setTasks(listed.current);
  };
  const setSelectedId = (id: string | null) => {
    selected.current = id;
    setSelectedIdState(id);
  };
  const shownTaskId = () => selectedTaskOf(listed.current, selected.current)?.id ?? null;

  const clearBanners = () => {
    banners.setErrorMessage(null);
    banners.setNotice(null);
  };

  const status = async (taskId: string): Promise<StatusView> => client.workflowStatus(taskId);

  /** Puts a task's fresh copy in the list and, while it is still the one shown, its events. */
  const storeStatus = (view: StatusView, atHead = false) => {
    storeTasks((list) => {
      if (atHead) return [view.task, ...list.filter((task) => task.id !== view.task.id)];
      return list.map((task) => (task.id === view.task.id ? view.task : task));
    });
    // A late answer for an earlier selection leaves the current one shown.
    if (shownTaskId() === view.task.id) setEvents(view.events);
  };

  const reloadWorkflows = async () => {
    const list: WorkflowTask[] = await client.workflowList(WORKFLOW_LIST_LIMIT);
    storeTasks(() => list);
    const kept = list.some((task) => task.id === selected.current) ? selected.current : (list[0]?.id ?? null);
    if (kept !== selected.current) setSelectedId(kept);
    if (kept === null) {
      setEvents([]);
      return;
    }
    storeStatus(await status(kept));
  };

  // Start-up and every change of the selection; these runs fail silently.
  useEffect(() => {
    reloadWorkflows().catch(() => {});
  }, [selectedId]);

  const refresh = async () => {
    try {
      await reloadWorkflows();
    } catch (error) {
      workspace.fail("wiki.errors.workflow", error);
    }
  };

  const askInstructions = (titleKey: string, messageKey: string) =>
    workspace.promptDialog(
      t(titleKey),
      "",
      t(messageKey),
      t("wiki.workflows.instructionsPlaceholder"),
      t("wiki.workflows.createPlan"),
      true,
    );

  /** Runs one planning command under the busy strip and shows its task first. */
  const plan = async (busyKey: string, start: (instructions?: string) => Promise<WorkflowTask>, instructions: string, after?: () => Promise<unknown>) => {
    setBusy(true);
    setBusyMessage(t(busyKey));
    try {
      const trimmed = instructions.trim();
      const started = await start(trimmed === "" ? undefined : trimmed);
      setSelectedId(started.id);
      storeStatus(await status(started.id), true);
      await after?.();
      workspace.showNotice(t("wiki.notices.workflowCreated"));
    } catch (error) {
      workspace.fail("wiki.errors.workflow", error);
    } finally {
      setBusy(false);
      setBusyMessage(null);
    }
  };

  const reloadWikiAndHealth = () => Promise.all([workspace.reloadWiki(), workspace.reloadHealth()]);

  const startIngestWorkflow = async () => {
    if (!(await workspace.confirmDiscardChanges())) return;
    clearBanners();
    let chosen: PickedFile | null;
    try {
      chosen = await shell.openFile();
    } catch (error) {
      workspace.fail("wiki.errors.workflow", error);
      return;
    }
    if (chosen === null) return;
    const picked = chosen;
    const instructions = await askInstructions(
      "wiki.workflows.ingestInstructions",
      "wiki.workflows.ingestInstructionsMessage",
    );
    if (instructions === null) return;
    await plan(
      "wiki.workflows.generatingIngestPlan",
      (text) => shell.withPath(picked, (path) => client.ingestStart(path, text, false)),
      instructions,
      reloadWikiAndHealth,
    );
  };

  const startMaintenanceWorkflow = async () => {
    clearBanners();
    const instructions = await askInstructions(
      "wiki.workflows.maintenanceInstructions",
      "wiki.workflows.maintenanceInstructionsMessage",
    );
    if (instructions === null) return;
    await plan(
      "wiki.workflows.generatingMaintenancePlan",
      (text) => client.maintenanceStart(text, false, false),
      instructions,
    );
  };

  const selectWorkflowTask = async (taskId: string) => {
    setSelectedId(taskId);
    banners.setErrorMessage(null);
    try {
      storeStatus(await status(taskId));
    } catch (error) {
      workspace.fail("wiki.errors.workflow", error);
    }
  };

  const runTaskAction = async (action: TaskAction) => {
    const task = selectedTaskOf(listed.current, selected.current);
    if (task === null) return;
    // Apply reloads the open page, which would drop unsaved edits.
    if (action === "apply" && !(await workspace.confirmDiscardChanges())) return;
    setBusy(true);
    clearBanners();
    try {
      const call = { apply: client.workflowApply, cancel: client.workflowCancel, resume: client.workflowResume }[action];
      const answered: WorkflowTask = await call(task.id);
      const view = await status(answered.id);
      storeStatus(view);
      if (action !== "cancel") await reloadWikiAndHealth();
      const openPage = session.get().selectedPage;
      if (action === "apply" && openPage !== null) await workspace.loadPage(openPage);
      const ended = view.task.status;
      if (action === "cancel" || ended === "completed") {
        workspace.showNotice(t(actionNotices[action]));
      } else {
        // Partly done or failed is no success: say so, with the steps' own errors.
        const error = failedStepsText(view.task, t);
        const statusText = t("wiki.workflows.statuses." + ended);
        banners.setErrorMessage(t("wiki.errors.workflowIncomplete", { status: statusText, error }));
      }
    } catch (error) {
      workspace.fail("wiki.errors.workflow", error);
    } finally {
      setBusy(false);
    }
  };

  return {
    tasks,
    selectedTask: selectedTaskOf(tasks, selectedId),
    events,
    busy,
    busyMessage,
    refresh,
    startIngestWorkflow,
    startMaintenanceWorkflow,
    selectWorkflowTask,
    applyWorkflowTask: () => runTaskAction("apply"),
    cancelWorkflowTask: () => runTaskAction("cancel"),
    resumeWorkflowTask: () => runTaskAction("resume"),
  };
}
