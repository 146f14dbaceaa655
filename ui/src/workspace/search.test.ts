import { describe, expect, it } from "vitest";
import { en } from "../i18n/en";
import type { Translate } from "../i18n";
import { parseSearchQuery, searchHitContext, searchRequest, searchSnippet } from "./search";

describe("parseSearchQuery", () => {
  it.each([
    {
      text: "tag:#ai kind:heading page:concept prop:status=done notes",
      parsed: { fts: "notes", tags: ["ai"], kind: "heading", pageKind: "concept", property: { key: "status", value: "done" } },
    },
    { text: "page:source", parsed: { fts: "", tags: [], kind: null, pageKind: "source", property: null } },
    { text: "kind:all kind:Heading", parsed: { fts: "kind:all kind:Heading", tags: [], kind: null, pageKind: null, property: null } },
    { text: "page:all page_kind:daily", parsed: { fts: "page:all", tags: [], kind: null, pageKind: "daily", property: null } },
    { text: "prop:=x", parsed: { fts: "", tags: [], kind: null, pageKind: null, property: null } },
    { text: "prop:status", parsed: { fts: "", tags: [], kind: null, pageKind: null, property: { key: "status", value: null } } },
    { text: "property:url=a=b", parsed: { fts: "", tags: [], kind: null, pageKind: null, property: { key: "url", value: "a=b" } } },
    { text: "a:b:c", parsed: { fts: "a:b:c", tags: [], kind: null, pageKind: null, property: null } },
    { text: "  two   words kind: ", parsed: { fts: "two words kind:", tags: [], kind: null, pageKind: null, property: null } },
    { text: "#:x TAG:y tag:z tag:y", parsed: { fts: "", tags: ["x", "y", "z", "y"], kind: null, pageKind: null, property: null } },
    { text: "kind:code kind:math", parsed: { fts: "", tags: [], kind: "math", pageKind: null, property: null } },
  ])("reads $text", ({ text, parsed }) => {
    expect(parseSearchQuery(text)).toEqual(parsed);
  });
});

describe("the search request", () => {
  // What was typed and the filters it names; the limit, and whether pages
  // are searched at all, are the engine's to decide.
  it.each([
    {
      text: "tag:#ai kind:heading page:concept prop:status=done notes",
      request: {
        fts: "notes",
        page_kind: "concept",
        kind: "heading",
        tags: ["ai"],
        property: { key: "status", value: "done" },
      },
    },
    { text: "page:source", request: { page_kind: "source" } },
    { text: " plain words ", request: { fts: "plain words" } },
    { text: "tag:a tag:b tag:a", request: { tags: ["a", "b"] } },
    { text: "prop:status", request: { property: { key: "status" } } },
  ])("for $text", ({ text, request }) => {
    expect(searchRequest(text)).toEqual(request);
  });

  it("carries the limit a reply offered for more results", () => {
    expect(searchRequest("notes", 150)).toEqual({ fts: "notes", limit: 150 });
  });

  it.each(["", "   ", "prop:=x"])("is nothing for %j", (text) => {
    expect(searchRequest(text)).toBeNull();
  });
});

describe("searchSnippet", () => {
  const long = "x".repeat(300);
  it.each([
    { what: "blank search: the first 220 characters", content: long, search: " ", snippet: "x".repeat(220) },
    { what: "no match: the first 220 characters", content: long, search: "zzz", snippet: "x".repeat(220) },
    { what: "white space collapsed", content: "  a \n\n b\tc  ", search: "", snippet: "a b c" },
    {
      what: "an early match starts at the beginning",
      content: "0123456789needle" + "y".repeat(200),
      search: "needle",
      snippet: "0123456789needle" + "y".repeat(140) + "...",
    },
    {
      what: "a late match starts with dots",
      content: "z".repeat(100) + "Needle end",
      search: "needle",
      snippet: "..." + "z".repeat(80) + "Needle end",
    },
    {
      what: "the match is found in lower case, the length is the typed text's",
      content: "a".repeat(90) + "HIT" + "b".repeat(200),
      search: " hit ",
      snippet: "..." + "a".repeat(80) + "HIT" + "b".repeat(142) + "...",
    },
  ])("$what", ({ content, search, snippet }) => {
    expect(searchSnippet(content, search)).toBe(snippet);
  });
});

describe("searchHitContext", () => {
  const t: Translate = (key, values = {}) => {
    const text = key.split(".").reduce<unknown>((node, part) => (node as Record<string, unknown>)[part], en) as string;
    return text.replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(values[name]));
  };
  it.each([
    { hit: {}, context: "" },
    { hit: { parent_heading: "Intro", src_line: 4, props_count: 2, refs_count: 1 }, context: "under Intro / line 4 / 2 props / 1 refs" },
    { hit: { parent_heading: null, src_line: 0, props_count: 0, refs_count: 3 }, context: "3 refs" },
    { hit: { parent_heading: "", src_line: 12 }, context: "line 12" },
  ])("$context", ({ hit, context }) => {
    expect(searchHitContext(hit, t)).toBe(context);
  });
});
