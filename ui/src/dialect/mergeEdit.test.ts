import { describe, expect, it } from "vitest";
import { mergeEdit } from "./mergeEdit";

describe("an edit carried over to the page's own spelling of a block", () => {
  it.each([
    ["typing inside emphasis keeps its marks", "*a*", "*ab*", "_a_", "_ab_"],
    ["typing after emphasis lands after its marks", "*a*", "*a* w", "_a_", "_a_ w"],
    ["marker, spacing and anchor stay", "- foo ^b-abc", "- foo word ^b-abc", "* foo  ^b-abc", "* foo word  ^b-abc"],
    ["the number and other emphasis stay", "1. x *y* z", "1. x *y* zz", "6. x _y_ z", "6. x _y_ zz"],
    ["a replaced span takes its marks with it", "a*b*c", "aXc", "a_b_c", "aXc"],
    ["escapes outside the edit stay", "a_b c", "a_b cd", "a\\_b c", "a\\_b cd"],
    ["a deletion at the start", "abc def", "def", "abc  def", "def"],
    ["nothing changed gives the source", "x", "x", "y", "y"],
  ])("%s", (_, base, changed, source, merged) => {
    expect(mergeEdit(base, changed, source)).toBe(merged);
  });
});
