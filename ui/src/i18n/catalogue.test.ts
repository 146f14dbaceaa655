import { describe, expect, it } from "vitest";
import { en } from "./en";
import { i18n, languageOf } from "./index";
import { shellTexts } from "./shellTexts";
import { zh } from "./zh";

type Tree = { [key: string]: string | Tree };

function leaves(tree: Tree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix + key;
    if (typeof value === "string") out.set(path, value);
    else for (const [k, v] of leaves(value, path + ".")) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => (text.match(/\{\{\w+\}\}/g) ?? []).sort();
const hasChinese = (text: string) => /\p{Script=Han}/u.test(text);

// Identifiers that read the same in both languages.
const keptAsWritten = new Set(["wiki.provenance.sourceDoc", "wiki.provenance.sourceLocator"]);
const shellKeptAsWritten = new Set(["title", "apiKey", "temperature"]);

const english = leaves(en);
const chinese = leaves(zh);

describe("the workspace's catalogue", () => {
  it("has the same keys in both languages, under the wiki and dialog groups only", () => {
    expect([...chinese.keys()].sort()).toEqual([...english.keys()].sort());
    expect(Object.keys(en).sort()).toEqual(["dialog", "wiki"]);
  });

  it("gives every Chinese text Chinese characters, bar the named identifiers", () => {
    const missing = [...chinese].filter(([key, text]) => !keptAsWritten.has(key) && !hasChinese(text));
    expect(missing).toEqual([]);
    for (const key of keptAsWritten) expect(chinese.get(key)).toBe(english.get(key));
  });

  it("keeps every placeholder of the English text", () => {
    const differing = [...english]
      .filter(([key, text]) => placeholders(text).join() !== placeholders(chinese.get(key) ?? "").join())
      .map(([key]) => key);
    expect(differing).toEqual([]);
  });

  it.each([
    { key: "wiki.title", text: "知识库" },
    { key: "wiki.workflows.statuses.awaiting_confirmation", text: "等待确认" },
    { key: "wiki.errors.save", text: "保存失败：{{error}}" },
    { key: "wiki.maxResults", text: "最多 {{count}}" },
    { key: "wiki.indexing", text: "索引处理中…" },
    { key: "dialog.ok", text: "确定" },
  ])("keeps the fixed Chinese text of $key", ({ key, text }) => {
    expect(chinese.get(key)).toBe(text);
  });
});

describe("the shared instance", () => {
  const t = (language: string) => i18n.getFixedT(language);

  it.each([
    { name: "fills placeholders without escaping", key: "wiki.errors.save", values: { error: "<a & b>" }, text: "Save failed: <a & b>" },
    { name: "has no singular forms", key: "wiki.resultsCount", values: { count: 1 }, text: "1 results" },
    { name: "gives a missing key back", key: "wiki.workflows.actions.archive", values: {}, text: "wiki.workflows.actions.archive" },
    {
      name: "keeps an empty placeholder empty",
      key: "wiki.dialogs.deletePageMessage",
      values: { page: "a.md", count: 2, warning: "" },
      text: "Delete wiki page and its local assets?\n\na.md\n\nIncoming refs: 2",
    },
  ])("$name", ({ key, values, text }) => {
    expect(t("en")(key, values)).toBe(text);
  });

  it("falls back to English for a language without a table", () => {
    expect(t("fr")("wiki.tabs.graph")).toBe("Graph");
    expect(t("zh")("wiki.tabs.graph")).toBe("图谱");
  });

  it("gives the default text for a key neither language has", () => {
    expect(t("zh")("wiki.graph.layers.cluster", "Cluster")).toBe("Cluster");
  });

  it.each([
    { code: "zh", language: "zh" },
    { code: "en", language: "en" },
    { code: "fr", language: "en" },
    { code: "ZH", language: "en" },
    { code: undefined, language: "en" },
  ])("reads the code $code as $language", ({ code, language }) => {
    expect(languageOf(code)).toBe(language);
  });
});

describe("shellTexts", () => {
  it("has the same keys in both languages", () => {
    expect(Object.keys(shellTexts.zh).sort()).toEqual(Object.keys(shellTexts.en).sort());
  });

  it("gives every Chinese text Chinese characters, bar the named identifiers", () => {
    const missing = Object.entries(shellTexts.zh).filter(
      ([key, text]) => !shellKeptAsWritten.has(key) && !hasChinese(text),
    );
    expect(missing).toEqual([]);
  });

  it("ends the error label in the colon of its language", () => {
    expect(shellTexts.en.error).toBe("Error:");
    expect(shellTexts.zh.error).toBe("错误：");
  });

  it("tells where the API key really is kept, in both languages", () => {
    expect(shellTexts.en.apiKeyHint).toMatch(/keyring/);
    expect(shellTexts.en.apiKeyHint).not.toMatch(/Stored locally in the desktop app settings file/);
    expect(shellTexts.zh.apiKeyHint).toMatch(/密钥环/);
  });
});
