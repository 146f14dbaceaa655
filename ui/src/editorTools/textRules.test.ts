import { describe, expect, it } from "vitest";
import {
  applyEdit,
  blockRefCompletion,
  completionEdit,
  pageLinkCompletion,
  triggerEdit,
  type SuggestionKind,
  type Trigger,
} from "./textRules";

describe("where a trigger goes", () => {
  it.each<[string, Trigger, string]>([
    ["", "[[", "[["],
    ["see", "[[", "see [["],
    ["see ", "[[", "see [["],
    ["see /page", "[[", "see [["],
    ["see /", "((", "see (("],
    ["/ref", "((", "(("],
    ["see /Reference ", "((", "see (("],
    ["see /标签", "#", "see #"],
    ["path/page", "[[", "path/page [["],
    ["see [[", "[[", "see [["],
    ["", "#", "#"],
    ["a #", "#", "a #"],
    ["/tag", "#", "#"],
  ])("%j with %s gives %j", (text, trigger, result) => {
    expect(applyEdit(text, triggerEdit(text, trigger))).toBe(result);
  });

  it("never reaches before the text that may change", () => {
    // "see " is part of a link run: the trigger goes after it.
    expect(triggerEdit("see /page", "[[", 5)).toEqual({ keep: 9, insert: " [[" });
    expect(triggerEdit("x[[", "[[", 2)).toEqual({ keep: 3, insert: " [[" });
  });
});

describe("what a completion replaces", () => {
  it.each<[string, SuggestionKind, string, string]>([
    ["see [[", "page", "[[pages/topic]]", "see [[pages/topic]]"],
    ["see [[top", "page", "[[pages/topic]]", "see [[pages/topic]]"],
    ["[[a]] and [[", "page", "[[b]]", "[[a]] and [[b]]"],
    ["see ", "page", "[[x]]", "see [[x]]"],
    ["see", "page", "[[x]]", "see[[x]]"],
    ["ref ((b-", "block", "((b-12345678))", "ref ((b-12345678))"],
    ["no opener", "block", "((b-1))", "no opener((b-1))"],
    ["... #ai", "tag", "#ai-ml", "... #ai-ml"],
    ["#", "tag", "#new", "#new"],
    ["x #", "tag", "#new", "x #new"],
    ["", "tag", "#new", "#new"],
    ["plain", "tag", "#new", "plain #new"],
    ["plain ", "tag", "#new", "plain #new"],
    ["already #new", "tag", "#new", "already #new"],
    ["a#b", "tag", "#c", "a#b #c"],
  ])("%j completed as %s with %j gives %j", (text, kind, completion, result) => {
    expect(applyEdit(text, completionEdit(text, kind, completion))).toBe(result);
  });

  it("appends when the opener lies before the text that may change", () => {
    expect(completionEdit("[[in a link", "page", "[[x]]", 3)).toEqual({ keep: 11, insert: "[[x]]" });
    expect(completionEdit("#ai", "tag", "#ml", 1)).toEqual({ keep: 3, insert: " #ml" });
  });
});

describe("completion texts", () => {
  it.each([
    ["pages/topic.md", "[[pages/topic]]"],
    ["Daily/2024-01-01.MD", "[[Daily/2024-01-01]]"],
    ["notes.md.md", "[[notes.md]]"],
  ])("page %j links as %j", (id, text) => {
    expect(pageLinkCompletion(id)).toBe(text);
  });

  it("writes a block reference around the id", () => {
    expect(blockRefCompletion("b-aaaaaaaa")).toBe("((b-aaaaaaaa))");
  });
});
