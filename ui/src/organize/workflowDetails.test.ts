import { describe, expect, it } from "vitest";
import { i18n, type Translate } from "../i18n";
import { detailValueText, failedStepsText, workflowOperationDetails, workflowStatusTone } from "./workflowDetails";

const en: Translate = (key, values) => i18n.getFixedT("en")(key, values ?? {}) as string;

describe("detailValueText", () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each([
    { value: null, text: undefined },
    { value: undefined, text: undefined },
    { value: "", text: undefined },
    { value: "   ", text: "   " },
    { value: 0, text: "0" },
    { value: 0.85, text: "0.85" },
    { value: Number.NaN, text: undefined },
    { value: Number.POSITIVE_INFINITY, text: undefined },
    { value: false, text: "false" },
    { value: ["a", "", "b"], text: "a, b" },
    { value: [null, ""], text: undefined },
    { value: [1, [true, "x"]], text: "1, true, x" },
    { value: { a: 1, b: [2] }, text: '{"a":1,"b":[2]}' },
    { value: cyclic, text: undefined },
  ])("$value gives $text", ({ value, text }) => {
    expect(detailValueText(value)).toBe(text);
  });
});

describe("workflowOperationDetails", () => {
  it.each([
    { name: "no payload or result", operation: {}, rows: [] },
    { name: "payload and result that are not objects", operation: { payload: ["page"], result: "done" }, rows: [] },
    { name: "payload without any listed key", operation: { payload: { content: "x" }, result: { ok: true } }, rows: [] },
    {
      name: "targets in their fixed order, whatever the payload's order",
      operation: { payload: { suggested_target: "s", to: "b", page: "p.md", target: "t", from: "a" } },
      rows: [["page", "p.md"], ["from", "a"], ["to", "b"], ["target", "t"], ["suggested_target", "s"]],
    },
    {
      name: "a source document in the payload and its meta listed once",
      operation: { payload: { source_doc: "raw/a.md", meta: { source_doc: "raw/a.md", confidence: 0.85 } } },
      rows: [["source_doc", "raw/a.md"], ["confidence", "0.85"]],
    },
    {
      name: "the same key with another value listed twice",
      operation: { payload: { source_doc: "raw/a.md", meta: { source_doc: "raw/b.md" } } },
      rows: [["source_doc", "raw/a.md"], ["source_doc", "raw/b.md"]],
    },
    {
      name: "children's provenance after the payload's, the result message last",
      operation: {
        payload: {
          page: "concepts/x.md",
          model_id: "m1",
          children: ["not an object", { source_locator: "L3", meta: { agent_session_id: "s9" } }, { meta: { model_id: "m1" } }],
        },
        result: { message: "Wrote 2 blocks" },
      },
      rows: [["page", "concepts/x.md"], ["model_id", "m1"], ["source_locator", "L3"], ["agent_session_id", "s9"], ["result", "Wrote 2 blocks"]],
    },
    {
      name: "list and object values",
      operation: { payload: { target: ["a", "", "b"], to: { page: "x" } } },
      rows: [["to", '{"page":"x"}'], ["target", "a, b"]],
    },
    { name: "children that is not a list", operation: { payload: { children: { source_doc: "d" } } }, rows: [] },
  ])("$name", ({ operation, rows }) => {
    expect(workflowOperationDetails(operation).map((row) => [row.key, row.value])).toEqual(rows);
  });
});

describe("workflowStatusTone", () => {
  it.each([
    ["completed", "green"],
    ["failed", "red"],
    ["partial", "red"],
    ["cancelled", "neutral"],
    ["awaiting_confirmation", "yellow"],
    ["importing", "blue"],
    ["analyzing", "blue"],
    ["planning", "blue"],
    ["applying", "blue"],
    ["verifying", "blue"],
    ["something new", "blue"],
  ])("%s is %s", (status, tone) => {
    expect(workflowStatusTone(status)).toBe(tone);
  });
});

describe("failedStepsText", () => {
  it.each([
    { name: "a completed task", task: { status: "completed", plan: { operations: [{ title: "Assign anchors in a.md", status: "applied" }] } }, text: "" },
    {
      name: "failed steps with their translated titles and errors, then the task's error",
      task: {
        status: "partial",
        error: "verification failed",
        plan: {
          operations: [
            { title: "Assign anchors in a.md", status: "applied" },
            { title: "Rewrite ref x to y", status: "failed", error: "wiki page not found: x" },
            { title: "Inspect source manually", status: "failed" },
          ],
        },
      },
      text: "Rewrite reference x to y: wiki page not found: x; Inspect source manually; verification failed",
    },
    { name: "a task without a plan", task: { status: "failed", error: "boom" }, text: "boom" },
  ])("$name", ({ task, text }) => {
    expect(failedStepsText(task, en)).toBe(text);
  });
});
