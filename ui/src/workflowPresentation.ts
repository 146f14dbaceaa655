// The back end writes workflow titles, descriptions, progress messages and
// plan summaries as fixed English texts. These functions recognise the ones
// this front end knows, by exact text or by pattern, and give the text of the
// current language with the variable parts carried over; anything else is
// shown as it came. Pure functions of their input and `t`.
import type { Translate } from "./i18n";

/** An exact text, or a whole-text pattern whose groups fill the named values. */
interface Rule {
  match: string | RegExp;
  key: string;
  values?: string[];
}

function applyRules(text: string, rules: Rule[], t: Translate, prefix: string): string {
  for (const rule of rules) {
    if (typeof rule.match === "string") {
      if (text === rule.match) return t(prefix + rule.key);
      continue;
    }
    const found = rule.match.exec(text);
    if (found === null) continue;
    const values: Record<string, string> = {};
    (rule.values ?? []).forEach((name, i) => {
      values[name] = found[i + 1];
    });
    return t(prefix + rule.key, values);
  }
  return text;
}

export interface WorkflowTaskLike {
  kind: string;
  title: string;
}

export function workflowTaskTitle(task: WorkflowTaskLike, t: Translate): string {
  if (task.kind === "maintenance" && task.title === "Wiki maintenance") {
    return t("wiki.workflows.taskTitles.maintenance");
  }
  const ingest = /^Ingest\s+(.+)$/.exec(task.title);
  if (ingest !== null) return t("wiki.workflows.taskTitles.ingest", { source: ingest[1] });
  return task.title;
}

const operationTitleRules: Rule[] = [
  { match: /^Create or extend\s+(.+)$/, key: "createOrExtend", values: ["target"] },
  { match: /^Extend existing\s+(.+)$/, key: "extendExisting", values: ["target"] },
  { match: /^Assign anchors in\s+(.+)$/, key: "assignAnchors", values: ["page"] },
  { match: /^Fix duplicate anchor\s+(.+)$/, key: "fixDuplicateAnchor", values: ["anchor"] },
  { match: /^Resolve dead ref\s+(.+)$/, key: "resolveDeadRef", values: ["target"] },
  { match: /^Disambiguate\s+(.+)$/, key: "disambiguate", values: ["target"] },
  // Greedy first group: the split falls on the last " to ".
  { match: /^Rewrite ref\s+(.+)\s+to\s+(.+)$/, key: "rewriteRef", values: ["from", "to"] },
  { match: /^Review\s+(.+)$/, key: "review", values: ["title"] },
  { match: "Inspect source manually", key: "inspectSource" },
];

function stepTitle(title: string, t: Translate): string {
  return applyRules(title, operationTitleRules, t, "wiki.workflows.operationTitles.");
}

export function workflowOperationTitle(operation: { title: string }, t: Translate): string {
  return stepTitle(operation.title, t);
}

const operationDescriptionRules: Rule[] = [
  {
    match: "Create a source page entry grounded in the imported raw Markdown.",
    key: "createSourcePage",
  },
  {
    match:
      "Create a reusable concept seed that an agent can refine with more specific claims.",
    key: "createConceptSeed",
  },
  {
    match: "Add source-grounded notes to an existing concept instead of creating a duplicate.",
    key: "extendExistingConcept",
  },
  { match: "Add missing block anchors so future block references are stable.", key: "assignAnchors" },
  {
    match: "Preserve the first occurrence and regenerate duplicate anchors after it.",
    key: "fixDuplicateAnchor",
  },
  {
    match:
      "The source did not produce an indexed Markdown page. Inspect the raw import before organizing knowledge.",
    key: "inspectSource",
  },
  {
    match:
      /^Source\s+(.+):(\d+)\s+contains\s+(.+)\.\s+Search for the intended target before rewriting\.$/,
    key: "resolveDeadRef",
    values: ["page", "line", "text"],
  },
  {
    match: /^Source\s+(.+):(\d+)\s+has candidates:\s+(.+)$/,
    key: "disambiguate",
    values: ["page", "line", "candidates"],
  },
];

export function workflowOperationDescription(description: string, t: Translate): string {
  return applyRules(
    description,
    operationDescriptionRules,
    t,
    "wiki.workflows.operationDescriptions.",
  );
}

export function workflowActionLabel(action: string, t: Translate): string {
  const key = "wiki.workflows.actions." + action;
  const text = t(key);
  return text === key ? action : text;
}

const eventTexts: Record<string, string> = {
  "Ingest workflow created": "ingestCreated",
  "Ingest plan ready": "ingestPlanReady",
  "Maintenance workflow created": "maintenanceCreated",
  "Maintenance plan ready": "maintenancePlanReady",
  "LLM ingest plan ready": "llmIngestPlanReady",
  "LLM ingest planner failed; using deterministic plan": "llmIngestPlanFailed",
  "LLM maintenance plan ready": "llmMaintenancePlanReady",
  "LLM maintenance planner failed; using deterministic plan": "llmMaintenancePlanFailed",
  "Workflow cancelled": "cancelled",
  "Workflow resumed after failure": "resumedAfterFailure",
  "Workflow apply started": "applyStarted",
  "Workflow verification started": "verificationStarted",
  "Workflow completed": "completed",
};

export function workflowEventText(event: { message: string }, t: Translate): string {
  const message = event.message;
  if (Object.hasOwn(eventTexts, message)) return t("wiki.workflows.events." + eventTexts[message]);
  // The step title inside the frame is translated as a step's own title.
  for (const [pattern, key] of [
    [/^Applied:\s+(.+)$/, "applied"],
    [/^Failed:\s+(.+)$/, "failed"],
  ] as const) {
    const found = pattern.exec(message);
    if (found !== null) {
      return t("wiki.workflows.events." + key, { title: stepTitle(found[1], t) });
    }
  }
  return message;
}

const summaryRules: Rule[] = [
  {
    match: "No imported Markdown page was produced. The workflow is recorded for manual follow-up.",
    key: "noImportedMarkdown",
  },
  { match: "No automatic maintenance operations are needed.", key: "noMaintenanceNeeded" },
  {
    match:
      /^Plan to organize\s+(.+)\s+into one source page and one concept seed\. Agents may inspect and add more write-block operations in later workflow versions\.$/,
    key: "ingestPlan",
    values: ["page"],
  },
  { match: /^Prepared\s+(\d+)\s+maintenance operations\.$/, key: "maintenancePlan", values: ["count"] },
  { match: "No LLM maintenance recommendations are needed.", key: "noLlmMaintenanceNeeded" },
  {
    match:
      /^LLM prepared\s+(\d+)\s+maintenance operations from\s+(\d+)\s+health findings\.\s+Review suggested fixes before applying\.$/,
    key: "llmMaintenancePlan",
    values: ["count", "findings"],
  },
  {
    match:
      /^LLM extracted\s+(\d+)\s+concepts from\s+(.+)\s+using\s+(\d+)\s+similar candidates\.\s+Review the generated source and concept operations before applying\.$/,
    key: "llmIngestPlanWithContext",
    values: ["count", "page", "candidates"],
  },
  {
    match:
      /^LLM extracted\s+(\d+)\s+concepts from\s+(.+?)\.\s+Review the generated source and concept operations before applying\.$/,
    key: "llmIngestPlan",
    values: ["count", "page"],
  },
];

export function workflowPlanSummary(summary: string, t: Translate): string {
  return applyRules(summary, summaryRules, t, "wiki.workflows.summaries.");
}

export interface BlockMetaLike {
  verification?: string | null;
  source?: string | null;
  source_doc?: string | null;
  confidence?: number | null;
}

export function reviewReason(block: { meta?: BlockMetaLike | null }, t: Translate): string {
  const meta = block.meta ?? null;
  const verification = meta?.verification ?? "unreviewed";
  const reason = (key: string) => t("wiki.reviewReasons." + key);
  if (verification === "flagged") return reason("flagged");
  if (verification === "rejected") return reason("rejected");
  if (meta === null) return reason("noMetadata");
  if (verification === "unreviewed") return reason("notReviewed");
  if ((meta.source_doc ?? "") === "" && meta.source !== "user_created") {
    return reason("noSourceDocument");
  }
  if (meta.confidence !== undefined && meta.confidence !== null && meta.confidence < 0.7) {
    return reason("lowConfidence");
  }
  return reason("reviewed");
}

export interface PageGroup {
  key: string;
  rootDir: string;
  labelKey: string;
}

export const pageGroups: readonly PageGroup[] = Object.freeze([
  { key: "daily", rootDir: "daily", labelKey: "wiki.pageGroups.daily" },
  { key: "concept", rootDir: "concepts", labelKey: "wiki.pageGroups.concepts" },
  { key: "source", rootDir: "sources", labelKey: "wiki.pageGroups.sources" },
  { key: "page", rootDir: "pages", labelKey: "wiki.pageGroups.pages" },
  { key: "raw", rootDir: "raw", labelKey: "wiki.pageGroups.raw" },
]);
