import { describe, expect, it } from "vitest";
import { sameJsonValue } from "./sameJsonValue";

const page = (frontmatter: unknown) => ({ id: "pages/a.md", title: "Aye", frontmatter, parse_error: null });

describe("sameJsonValue", () => {
  it.each([
    { case: "pages alike down to their front matter", a: [page({ tags: ["x", "y"] })], b: [page({ tags: ["x", "y"] })], same: true },
    { case: "a tag changed deep in the front matter", a: [page({ tags: ["x", "y"] })], b: [page({ tags: ["x", "z"] })], same: false },
    { case: "as many fields, one named otherwise", a: { title: "t", kind: null }, b: { title: "t", size: null }, same: false },
    { case: "a field more on one side", a: { title: "t" }, b: { title: "t", kind: null }, same: false },
    { case: "a page more on one side", a: [page(null)], b: [page(null), page(null)], same: false },
    { case: "a list and an object with its indices", a: ["x"], b: { 0: "x" }, same: false },
    { case: "no front matter and an empty one", a: page(null), b: page({}), same: false },
    { case: "a number and its text", a: { size: 1 }, b: { size: "1" }, same: false },
  ])("$case: $same", ({ a, b, same }) => {
    expect(sameJsonValue(a, b)).toBe(same);
    expect(sameJsonValue(b, a)).toBe(same);
  });
});
