import { describe, expect, it } from "vitest";
import { normalizeMarkdownTables } from "./tables";

describe("normalizeMarkdownTables", () => {
  it.each([
    ["a canonical table stays as it is", "| a | b |\n| --- | --- |\n| 1 | 2 |", "| a | b |\n| --- | --- |\n| 1 | 2 |"],
    ["cells are trimmed and padded to the widest row", "|a|b|\n|:-|-:|\n|1|2|3|", "| a | b |  |\n| :- | -: | --- |\n| 1 | 2 | 3 |"],
    ["two pipe lines without a delimiter get one", "| a | b |\n| c | d |", "| a | b |\n| --- | --- |\n| c | d |"],
    ["an anchor after any row moves into the last row", "| a | b | ^b-abc12345\n| --- | --- |\n| 1 | 2 |", "| a | b |\n| --- | --- |\n| 1 | 2 ^b-abc12345 |"],
    ["an anchor before the closing pipe stays there", "| a | b |\n| --- | --- |\n| 1 | 2 ^b-abc12345 |", "| a | b |\n| --- | --- |\n| 1 | 2 ^b-abc12345 |"],
    ["a single pipe line is left alone", "|a|b|", "|a|b|"],
    ["an anchor line under the table stays its own line", "|a|b|\n|-|-|\n|1|2|\n^b-abc12345", "| a | b |\n| - | - |\n| 1 | 2 |\n^b-abc12345"],
    ["a blank line inside a table is dropped", "| a | b |\n| --- | --- |\n\n| 1 | 2 |", "| a | b |\n| --- | --- |\n| 1 | 2 |"],
    ["escaped pipes stay inside their cell", "| a \\| b | c |\n| --- | --- |", "| a \\| b | c |\n| --- | --- |"],
    ["CRLF line ends become LF", "| a | b |\r\n| c | d |\r\n", "| a | b |\n| --- | --- |\n| c | d |\n"],
  ])("%s", (_, text, normalised) => expect(normalizeMarkdownTables(text)).toBe(normalised));

  it("keeps two tables apart when the blank line between them precedes a new delimiter row", () => {
    const text = "| a | b |\n| --- | --- |\n\n| c | d |\n| --- | --- |";
    expect(normalizeMarkdownTables(text)).toBe(text);
  });

  it.each([
    ["fenced code", "```\n|a|b|\n|c|d|\n```"],
    ["tilde fences", "~~~~\n|a|b|\n~~~\n|c|d|\n~~~~"],
    ["indented code", "text\n\n    |a|b|\n    |c|d|"],
    ["a display formula", "$$\n|a|b|\n|c|d|\n$$ ^b-abc12345"],
  ])("never touches lines inside %s", (_, text) => {
    expect(normalizeMarkdownTables(text)).toBe(text);
  });

  it("reads pipe lines after an unclosed formula fence as a table", () => {
    expect(normalizeMarkdownTables("$$\n|a|b|\n|c|d|")).toBe("$$\n| a | b |\n| --- | --- |\n| c | d |");
  });
});
