import { describe, expect, it } from "vitest";
import { i18n, type Translate } from "./i18n";
import {
  pageGroups,
  reviewReason,
  workflowActionLabel,
  workflowEventText,
  workflowOperationDescription,
  workflowOperationTitle,
  workflowPlanSummary,
  workflowTaskTitle,
} from "./workflowPresentation";

const inLanguage =
  (language: string): Translate =>
  (key, values) =>
    i18n.getFixedT(language)(key, values ?? {}) as string;
const en = inLanguage("en");
const zh = inLanguage("zh");

describe("workflowTaskTitle", () => {
  it.each([
    { kind: "maintenance", title: "Wiki maintenance", english: "Wiki maintenance", chinese: "知识库维护" },
    // Only a maintenance task's title is recognised.
    { kind: "ingest", title: "Wiki maintenance", english: "Wiki maintenance", chinese: "Wiki maintenance" },
    { kind: "ingest", title: "Ingest  report.pdf", english: "Ingest report.pdf", chinese: "导入 report.pdf" },
    { kind: "ingest", title: "Ingest", english: "Ingest", chinese: "Ingest" },
    { kind: "ingest", title: "Ingest a\nb.pdf", english: "Ingest a\nb.pdf", chinese: "Ingest a\nb.pdf" },
    { kind: "ingest", title: "Something else", english: "Something else", chinese: "Something else" },
  ])("$kind task titled $title", ({ kind, title, english, chinese }) => {
    expect(workflowTaskTitle({ kind, title }, en)).toBe(english);
    expect(workflowTaskTitle({ kind, title }, zh)).toBe(chinese);
  });
});

describe("workflowOperationTitle", () => {
  it.each([
    { title: "Create or extend concepts/x.md", english: "Create or extend concepts/x.md", chinese: "创建或扩展 concepts/x.md" },
    { title: "Extend existing concepts/x.md", english: "Extend existing concepts/x.md", chinese: "扩展已有的 concepts/x.md" },
    { title: "Assign anchors in pages/a.md", english: "Assign anchors in pages/a.md", chinese: "为 pages/a.md 分配锚点" },
    { title: "Fix duplicate anchor b-1", english: "Fix duplicate anchor b-1", chinese: "修复重复锚点 b-1" },
    { title: "Resolve dead ref [[Missing]]", english: "Resolve dead reference [[Missing]]", chinese: "解决失效引用 [[Missing]]" },
    { title: "Disambiguate [[A]]", english: "Disambiguate [[A]]", chinese: "消除歧义 [[A]]" },
    // The greedy split falls on the last " to ".
    { title: "Rewrite ref a to b to c", english: "Rewrite reference a to b to c", chinese: "将引用 a to b 改写为 c" },
    { title: "Review Alpha", english: "Review Alpha", chinese: "审核 Alpha" },
    { title: "Inspect source manually", english: "Inspect source manually", chinese: "手动检查来源" },
    { title: "Inspect source manually.", english: "Inspect source manually.", chinese: "Inspect source manually." },
    // Case matters, and a captured part never spans a line break.
    { title: "review Alpha", english: "review Alpha", chinese: "review Alpha" },
    { title: "Review Al\npha", english: "Review Al\npha", chinese: "Review Al\npha" },
    { title: "Review", english: "Review", chinese: "Review" },
  ])("$title", ({ title, english, chinese }) => {
    expect(workflowOperationTitle({ title }, en)).toBe(english);
    expect(workflowOperationTitle({ title }, zh)).toBe(chinese);
  });

  it("takes values as they are, without escaping", () => {
    expect(workflowOperationTitle({ title: "Review <b>&amp;</b>" }, en)).toBe("Review <b>&amp;</b>");
  });
});

describe("workflowOperationDescription", () => {
  it.each([
    {
      text: "Add missing block anchors so future block references are stable.",
      english: "Add missing block anchors so future block references are stable.",
      chinese: "补充缺失的块锚点，让今后的块引用保持稳定。",
    },
    {
      text: "Source pages/a:b.md:12 contains [[x.y]]. Search for the intended target before rewriting.",
      english: "Source pages/a:b.md:12 contains [[x.y]]. Search for the intended target before rewriting.",
      chinese: "来源 pages/a:b.md:12 包含 [[x.y]]。改写前请先搜索预期的目标。",
    },
    {
      text: "Source pages/a.md:3 has candidates: a.md, b.md",
      english: "Source pages/a.md:3 has candidates: a.md, b.md",
      chinese: "来源 pages/a.md:3 有多个候选：a.md, b.md",
    },
    { text: "A model wrote this.", english: "A model wrote this.", chinese: "A model wrote this." },
  ])("$text", ({ text, english, chinese }) => {
    expect(workflowOperationDescription(text, en)).toBe(english);
    expect(workflowOperationDescription(text, zh)).toBe(chinese);
  });
});

describe("workflowActionLabel", () => {
  it.each([
    { action: "write-block", english: "Write block", chinese: "写入块" },
    { action: "rewrite-ref", english: "Rewrite reference", chinese: "改写引用" },
    { action: "manual", english: "Manual follow-up", chinese: "手动跟进" },
    { action: "archive", english: "archive", chinese: "archive" },
    { action: "", english: "", chinese: "" },
  ])("$action", ({ action, english, chinese }) => {
    expect(workflowActionLabel(action, en)).toBe(english);
    expect(workflowActionLabel(action, zh)).toBe(chinese);
  });
});

describe("workflowEventText", () => {
  it.each([
    { message: "Workflow completed", english: "Workflow completed.", chinese: "工作流已完成。" },
    {
      message: "LLM ingest planner failed; using deterministic plan",
      english: "LLM ingest planner failed; using deterministic plan.",
      chinese: "LLM 导入规划失败，改用确定性计划。",
    },
    {
      message: "Applied: Resolve dead ref [[Missing]]",
      english: "Applied: Resolve dead reference [[Missing]]",
      chinese: "已应用：解决失效引用 [[Missing]]",
    },
    { message: "Failed: Review Alpha", english: "Failed: Review Alpha", chinese: "失败：审核 Alpha" },
    // A step title no rule knows stays as it is inside the frame.
    { message: "Failed: custom step", english: "Failed: custom step", chinese: "失败：custom step" },
    { message: "Applied:", english: "Applied:", chinese: "Applied:" },
    { message: "Workflow completed.", english: "Workflow completed.", chinese: "Workflow completed." },
    { message: "toString", english: "toString", chinese: "toString" },
  ])("$message", ({ message, english, chinese }) => {
    expect(workflowEventText({ message }, en)).toBe(english);
    expect(workflowEventText({ message }, zh)).toBe(chinese);
  });
});

describe("workflowPlanSummary", () => {
  it.each([
    {
      summary: "Prepared 0 maintenance operations.",
      english: "Prepared 0 maintenance operations.",
      chinese: "已准备 0 项维护操作。",
    },
    {
      summary: "Prepared 007 maintenance operations.",
      english: "Prepared 007 maintenance operations.",
      chinese: "已准备 007 项维护操作。",
    },
    {
      summary:
        "Plan to organize raw/a.md into one source page and one concept seed. Agents may inspect and add more write-block operations in later workflow versions.",
      english:
        "Plan to organize raw/a.md into one source page and one concept seed. Agents may inspect and add more write-block operations in later workflow versions.",
      chinese: "计划把 raw/a.md 整理为一个来源页面和一个概念种子。Agent 可在后续工作流版本中检查并添加更多写入块操作。",
    },
    {
      summary:
        "LLM prepared 3 maintenance operations from 5 health findings. Review suggested fixes before applying.",
      english:
        "LLM prepared 3 maintenance operations from 5 health findings. Review suggested fixes before applying.",
      chinese: "LLM 根据 5 项健康检查发现准备了 3 项维护操作。应用前请审阅建议的修复。",
    },
    {
      summary:
        "LLM extracted 2 concepts from raw/a.md using 4 similar candidates. Review the generated source and concept operations before applying.",
      english:
        "LLM extracted 2 concepts from raw/a.md using 4 similar candidates. Review the generated source and concept operations before applying.",
      chinese: "LLM 参考 4 个相似候选，从 raw/a.md 中提取了 2 个概念。应用前请审阅生成的来源和概念操作。",
    },
    {
      // The lazy group stops at the first ". Review".
      summary:
        "LLM extracted 2 concepts from raw/a.b.md. Review the generated source and concept operations before applying.",
      english:
        "LLM extracted 2 concepts from raw/a.b.md. Review the generated source and concept operations before applying.",
      chinese: "LLM 从 raw/a.b.md 中提取了 2 个概念。应用前请审阅生成的来源和概念操作。",
    },
    {
      summary: "No LLM maintenance recommendations are needed.",
      english: "No LLM maintenance recommendations are needed.",
      chinese: "不需要 LLM 维护建议。",
    },
    {
      summary:
        "Local fallback generated 1 conservative concept seeds from raw/a.md using 0 similar candidates. Configure an OpenAI-compatible LLM for richer extraction.",
      english:
        "Local fallback generated 1 conservative concept seeds from raw/a.md using 0 similar candidates. Configure an OpenAI-compatible LLM for richer extraction.",
      chinese:
        "Local fallback generated 1 conservative concept seeds from raw/a.md using 0 similar candidates. Configure an OpenAI-compatible LLM for richer extraction.",
    },
    { summary: "Prepared many maintenance operations.", english: "Prepared many maintenance operations.", chinese: "Prepared many maintenance operations." },
    { summary: "", english: "", chinese: "" },
  ])("$summary", ({ summary, english, chinese }) => {
    expect(workflowPlanSummary(summary, en)).toBe(english);
    expect(workflowPlanSummary(summary, zh)).toBe(chinese);
  });
});

describe("reviewReason", () => {
  const meta = (over: Record<string, unknown>) => ({
    meta: { verification: "approved", source: "direct_extract", source_doc: "raw/a.pdf", confidence: 0.9, ...over },
  });
  it.each([
    { name: "no metadata", block: { meta: null }, reason: "No provenance metadata" },
    { name: "flagged before anything else", block: meta({ verification: "flagged", source_doc: null }), reason: "Flagged for follow-up" },
    { name: "rejected", block: meta({ verification: "rejected", confidence: 0.1 }), reason: "Rejected content remains in the queue" },
    { name: "unreviewed", block: meta({ verification: "unreviewed", source_doc: null }), reason: "Not reviewed yet" },
    { name: "approved without a source document", block: meta({ source_doc: "" }), reason: "Imported/generated block has no source document" },
    { name: "approved, null source document", block: meta({ source_doc: null, confidence: 0.1 }), reason: "Imported/generated block has no source document" },
    { name: "approved at 0.69", block: meta({ confidence: 0.69 }), reason: "Low confidence" },
    { name: "approved at 0.7", block: meta({ confidence: 0.7 }), reason: "Reviewed" },
    { name: "approved without confidence", block: meta({ confidence: null }), reason: "Reviewed" },
    { name: "approved, written by the user", block: meta({ source: "user_created", source_doc: null, confidence: null }), reason: "Reviewed" },
  ])("$name", ({ block, reason }) => {
    expect(reviewReason(block, en)).toBe(reason);
  });

  it("speaks the current language", () => {
    expect(reviewReason({ meta: null }, zh)).toBe("没有来源元数据");
  });
});

describe("pageGroups", () => {
  it("lists the five groups in order with their folders and labels", () => {
    expect(pageGroups.map((g) => [g.key, g.rootDir, en(g.labelKey)])).toEqual([
      ["daily", "daily", "Daily"],
      ["concept", "concepts", "Concepts"],
      ["source", "sources", "Sources"],
      ["page", "pages", "Pages"],
      ["raw", "raw", "Raw"],
    ]);
  });
});
