import { describe, expect, it } from "vitest";
import type { InlineContent } from "../dialect/blockTypes";
import { editTrailingRun } from "./trailingRun";
import { completionEdit, triggerEdit } from "./textRules";

const toPageMenu = (text: string, from: number) => triggerEdit(text, "[[", from);
const completePage = (text: string, from: number) => completionEdit(text, "page", "[[pages/topic]]", from);

const bold = (text: string) => ({ type: "text" as const, text, styles: { bold: true } });
const plain = (text: string) => ({ type: "text" as const, text, styles: {} });
const link = { type: "link" as const, href: "https://x.org", content: [plain("site")] };
const formula = { type: "wikiInlineMath" as const, props: { latex: "x^2" } };

describe("editing only the last plain text run", () => {
  it.each<[string, InlineContent | undefined, unknown[]]>([
    ["an empty block", undefined, [plain("[[")]],
    ["a plain text", "see /page", [plain("see [[")]],
    ["bold, then plain", [bold("Bold"), plain(" see /page")], [bold("Bold"), plain(" see [[")]],
    ["a formula, then plain", [formula, plain(" and")], [formula, plain(" and [[")]],
    ["ending in a link", [plain("visit "), link], [plain("visit "), link, plain(" [[")]],
    ["ending in bold", [bold("Bold")], [bold("Bold"), plain(" [[")]],
  ])("%s keeps what comes before", (_, content, expected) => {
    expect(editTrailingRun(content, toPageMenu).content).toEqual(expected);
  });

  it("completes inside the last run and answers the block's whole new text", () => {
    const edited = editTrailingRun([bold("B"), link, plain(" [[top")], completePage);
    expect(edited.content).toEqual([bold("B"), link, plain(" [[pages/topic]]")]);
    expect(edited.text).toBe("Bsite [[pages/topic]]");
  });

  it("does not replace an opener inside formatted text but appends after it", () => {
    const edited = editTrailingRun([bold("a [[b")], completePage);
    expect(edited.content).toEqual([bold("a [[b"), plain("[[pages/topic]]")]);
  });

  it("drops a last run that the edit leaves empty", () => {
    const edited = editTrailingRun([bold("B"), plain("[[")], (text) => ({ keep: text.length - 2, insert: "" }));
    expect(edited.content).toEqual([bold("B")]);
  });
});
