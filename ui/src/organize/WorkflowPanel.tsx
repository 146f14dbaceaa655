// The AI Organize panel of the sidebar: start ingest and maintenance plans,
// pick a recent task, read its steps, summary and first events, and Apply,
// Resume or Cancel it.
import { ChevronDown, ChevronRight, FileInput, Loader2, RefreshCw, RotateCcw, Wrench, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import {
  workflowActionLabel,
  workflowEventText,
  workflowOperationDescription,
  workflowOperationTitle,
  workflowPlanSummary,
  workflowTaskTitle,
} from "../workflowPresentation";
import { useWorkflowsState, useWorkflowsStatePart } from "../workspace/state/workflowsState";
import { useWorkflows, type WorkflowOperation } from "./useWorkflows";
import { workflowOperationDetails, workflowStatusTone } from "./workflowDetails";
import "./organize.css";

const EVENTS_SHOWN = 4;
const CLOSED_STATUSES = ["completed", "cancelled"];
const RESUMABLE_STATUSES = ["failed", "partial"];

export function WorkflowPanel({ client, shell }: { client: WikiClient; shell: Shell }) {
  const { t } = useTranslation();
  const panels = useWorkflowsStatePart();
  const { workflowPanelOpen: open } = useWorkflowsState("workflowPanelOpen");
  const flows = useWorkflows(client, shell);
  const task = flows.selectedTask;
  const closed = task !== null && CLOSED_STATUSES.includes(task.status);

  return (
    <section className="wiki-sidebar-panel wiki-workflows" data-testid="wiki-workflows-panel">
      <div className="wiki-panel-head">
        <span>{t("wiki.workflows.title")}</span>
        {open && (
          <button
            type="button"
            data-testid="wiki-workflow-refresh-button"
            title={t("wiki.workflows.refresh")}
            disabled={flows.busy}
            onClick={() => void flows.refresh()}
          >
            <RefreshCw size={13} className={flows.busy ? "wiki-spin" : undefined} />
          </button>
        )}
        <button
          type="button"
          data-testid="wiki-workflow-toggle-button"
          title={t(open ? "wiki.workflows.collapse" : "wiki.workflows.expand")}
          onClick={() => panels.setWorkflowPanelOpen((value) => !value)}
        >
          {open ? <ChevronDown size={13} /> : <ChevronRight size={13} />}
        </button>
      </div>
      {open && (
        <div className="wiki-sidebar-panel-body">
          {flows.busyMessage !== null && (
            <div className="wiki-workflow-busy" data-testid="wiki-workflow-busy-message">
              <Loader2 size={13} className="wiki-spin" />
              {flows.busyMessage}
            </div>
          )}
          <div className="wiki-sidebar-button-row">
            <button
              type="button"
              data-testid="wiki-workflow-ingest-button"
              disabled={flows.busy}
              onClick={() => void flows.startIngestWorkflow()}
            >
              <FileInput size={13} />
              {t("wiki.workflows.ingest")}
            </button>
            <button
              type="button"
              data-testid="wiki-workflow-maintenance-button"
              disabled={flows.busy}
              onClick={() => void flows.startMaintenanceWorkflow()}
            >
              <Wrench size={13} />
              {t("wiki.workflows.maintenance")}
            </button>
          </div>
          {task === null ? (
            <p className="wiki-muted">{t("wiki.workflows.noTasks")}</p>
          ) : (
            <>
              <select
                className="wiki-workflow-select"
                data-testid="wiki-workflow-select"
                value={task.id}
                onChange={(event) => void flows.selectWorkflowTask(event.target.value)}
              >
                {flows.tasks.map((entry) => (
                  <option key={entry.id} value={entry.id}>
                    {workflowTaskTitle(entry, t)}
                  </option>
                ))}
              </select>
              <div className="wiki-workflow-status">
                <span
                  className={`wiki-status-badge wiki-tone-${workflowStatusTone(task.status)}`}
                  data-testid="wiki-workflow-status"
                  data-status={task.status}
                >
                  {t("wiki.workflows.statuses." + task.status)}
                </span>
                <span className="wiki-muted" data-testid="wiki-workflow-progress">
                  {task.report.applied}/{task.plan.operations.length}
                </span>
              </div>
              <ul className="wiki-workflow-operations" data-testid="wiki-workflow-operations">
                {task.plan.operations.map((operation) => (
                  <OperationRow key={operation.id} operation={operation} />
                ))}
              </ul>
              {task.plan.summary !== "" && (
                <p className="wiki-workflow-summary" data-testid="wiki-workflow-summary" title={task.plan.summary}>
                  {workflowPlanSummary(task.plan.summary, t)}
                </p>
              )}
              <div className="wiki-workflow-actions">
                <button
                  type="button"
                  className="wiki-accent-fill"
                  data-testid="wiki-workflow-apply-button"
                  disabled={flows.busy || closed}
                  onClick={() => void flows.applyWorkflowTask()}
                >
                  {t("wiki.workflows.apply")}
                </button>
                <button
                  type="button"
                  data-testid="wiki-workflow-resume-button"
                  title={t("wiki.workflows.resume")}
                  disabled={flows.busy || !RESUMABLE_STATUSES.includes(task.status)}
                  onClick={() => void flows.resumeWorkflowTask()}
                >
                  <RotateCcw size={13} />
                </button>
                <button
                  type="button"
                  className="wiki-workflow-cancel"
                  data-testid="wiki-workflow-cancel-button"
                  title={t("wiki.workflows.cancel")}
                  disabled={flows.busy || closed}
                  onClick={() => void flows.cancelWorkflowTask()}
                >
                  <X size={13} />
                </button>
              </div>
              <ul className="wiki-workflow-events" data-testid="wiki-workflow-events">
                {flows.events.length === 0 ? (
                  <li className="wiki-muted">{t("wiki.workflows.noEvents")}</li>
                ) : (
                  flows.events.slice(0, EVENTS_SHOWN).map((event) => {
                    const text = workflowEventText(event, t);
                    return (
                      <li key={event.id} title={text}>
                        {text}
                      </li>
                    );
                  })
                )}
              </ul>
            </>
          )}
        </div>
      )}
    </section>
  );
}

function OperationRow({ operation }: { operation: WorkflowOperation }) {
  const { t } = useTranslation();
  const details = workflowOperationDetails(operation);
  return (
    <li className="wiki-workflow-operation" data-testid="wiki-workflow-operation">
      <div className="wiki-workflow-operation-head">
        <span title={workflowOperationDescription(operation.description, t)}>{workflowOperationTitle(operation, t)}</span>
        <span className="wiki-muted" data-testid="wiki-workflow-operation-status">
          {t("wiki.workflows.stepStatuses." + operation.status)}
        </span>
      </div>
      <div className="wiki-muted">{workflowActionLabel(operation.action, t)}</div>
      {details.length > 0 && (
        <dl className="wiki-workflow-operation-details" data-testid="wiki-workflow-operation-details">
          {details.map((row, k) => (
            <div key={k}>
              <dt>{row.key}</dt>
              <dd title={row.value}>{row.value}</dd>
            </div>
          ))}
        </dl>
      )}
    </li>
  );
}
