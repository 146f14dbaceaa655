// What the AI Organize panel makes of a task's raw fields: the detail rows
// of one step, the colour of a status badge and the text that says why an
// applied task did not complete. Pure functions of their input and `t`.
import type { Translate } from "../i18n";
import { workflowOperationTitle } from "../workflowPresentation";

export interface DetailRow {
  key: string;
  value: string;
}

type JsonObject = Record<string, unknown>;

const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** A field value as one line of text; undefined when it has none to show. */
export function detailValueText(value: unknown): string | undefined {
  if (value === null || value === undefined || value === "") return undefined;
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : undefined;
  if (typeof value === "boolean" || typeof value === "string") return String(value);
  if (Array.isArray(value)) {
    const parts = value.map(detailValueText).filter((text): text is string => text !== undefined);
    return parts.length > 0 ? parts.join(", ") : undefined;
  }
  try {
    return JSON.stringify(value) ?? undefined;
  } catch {
    // A cycle or a bigint: nothing to show.
    return undefined;
  }
}

const targetKeys = ["page", "from", "to", "target", "suggested_target"];
const provenanceKeys = ["source_doc", "source_locator", "model_id", "agent_session_id", "confidence"];

export function workflowOperationDetails(operation: { payload?: unknown; result?: unknown }): DetailRow[] {
  const payload = isObject(operation.payload) ? operation.payload : {};
  const result = isObject(operation.result) ? operation.result : {};
  const rows: DetailRow[] = [];
  const append = (key: string, raw: unknown) => {
    const value = detailValueText(raw);
    if (value === undefined) return;
    if (rows.some((row) => row.key === key && row.value === value)) return;
    rows.push({ key, value });
  };
  const provenance = (source: unknown) => {
    if (!isObject(source)) return;
    for (const key of provenanceKeys) append(key, source[key]);
  };
  for (const key of targetKeys) append(key, payload[key]);
  provenance(payload);
  provenance(payload.meta);
  if (Array.isArray(payload.children)) {
    for (const child of payload.children) {
      if (!isObject(child)) continue;
      provenance(child);
      provenance(child.meta);
    }
  }
  append("result", result.message);
  return rows;
}

export type StatusTone = "green" | "red" | "neutral" | "yellow" | "blue";

export function workflowStatusTone(status: string): StatusTone {
  switch (status) {
    case "completed":
      return "green";
    case "failed":
    case "partial":
      return "red";
    case "cancelled":
      return "neutral";
    case "awaiting_confirmation":
      return "yellow";
    default:
      return "blue";
  }
}

export interface TaskOutcome {
  status: string;
  error?: string | null;
  plan?: { operations?: { title: string; status: string; error?: string | null }[] };
}

/**
 * Why an applied or resumed task did not complete: each failed step's
 * title and error, then the task's own error; an empty text when neither
 * says anything.
 */
export function failedStepsText(task: TaskOutcome, t: Translate): string {
  const messages: string[] = [];
  for (const operation of task.plan?.operations ?? []) {
    if (operation.status !== "failed") continue;
    const title = workflowOperationTitle(operation, t);
    messages.push(operation.error ? `${title}: ${operation.error}` : title);
  }
  if (task.error) messages.push(task.error);
  return messages.join("; ");
}
