import { describe, expect, it } from "vitest";
import type { InlineContent } from "./blockTypes";
import { inlineToMarkdown, inlineToPlainText, parseInlineMarkdown } from "./inline";

const text = (t: string, style?: string) => (style ? { type: "text", text: t, styles: { [style]: true } } : { type: "text", text: t });
const math = (latex: string) => ({ type: "wikiInlineMath" as const, props: { latex } });

describe("parseInlineMarkdown", () => {
  it.each<[string, unknown]>([
    ["", ""],
    ["plain words", "plain words"],
    ["a **b** c", [text("a "), text("b", "bold"), text(" c")]],
    ["__b__ *i* _j_ ~~s~~ `c`", [text("b", "bold"), text(" "), text("i", "italic"), text(" "), text("j", "italic"), text(" "), text("s", "strike"), text(" "), text("c", "code")]],
    ["x $x^2$ y", [text("x "), math("x^2"), text(" y")]],
    ["costs $5 and $6", "costs $5 and $6"],
    ["$ x$ and $x $", "$ x$ and $x $"],
    ["$a\\$b$", [math("a\\$b")]],
    ["`$x$`", [text("$x$", "code")]],
    ["\\*not italic*", "\\*not italic*"],
    ["see [the doc](pages/a(1).md)", [text("see "), { type: "link", href: "pages/a(1).md", content: "the doc" }]],
    ["**a** and **b**", [text("a", "bold"), text(" and "), text("b", "bold")]],
    // Underscores inside words and text inside web addresses mark nothing.
    [":man_dancing: and :woman_dancing:", ":man_dancing: and :woman_dancing:"],
    ["snake__case__name", "snake__case__name"],
    ["see https://x.org/a_b_c.png and _this_", [text("see https://x.org/a_b_c.png and "), text("this", "italic")]],
    ["<https://x.org/*a*_b_> www.x.org/_y_", "<https://x.org/*a*_b_> www.x.org/_y_"],
  ])("%j", (markdown, content) => expect(parseInlineMarkdown(markdown)).toEqual(content));
});

describe("inlineToMarkdown", () => {
  it.each<[InlineContent, string]>([
    ["as is *", "as is *"],
    [[{ type: "text", text: "b", styles: { bold: true, italic: true, underline: true } }], "***b***"],
    [[{ type: "text", text: "c", styles: { code: true, strike: true } }], "~~`c`~~"],
    [[{ type: "link", href: "a\\b).md", content: [{ type: "text", text: "x]y\\" }] }], "[x\\]y\\\\](a/b\\).md)"],
    [[{ type: "link", href: "", content: "label" }], "label"],
    [[{ type: "text", text: "web", href: "https://x" }], "[web](https://x)"],
    // An address the editor linked as it was typed stays the text it was.
    [[{ type: "text", text: "url:: " }, { type: "link", href: "https://schema.org/Boolean", content: "https://schema.org/Boolean" }], "url:: https://schema.org/Boolean"],
    [[{ type: "link", href: "pages/a.md", content: "pages/a.md" }], "[pages/a.md](pages/a.md)"],
    ["typed\u00A0space", "typed space"],
    [[math("a$b")], "$a\\$b$"],
    [[math("a\\$b")], "$a\\$b$"],
    [[math("")], ""],
    [[{ type: "text", text: "code\n\n", styles: { code: true } }, { type: "text", text: "next" }], "`code`\n\nnext"],
    [[{ type: "text", text: "\nb", styles: { bold: true } }], "\n**b**"],
    [[{ type: "text", text: "\n", styles: { italic: true } }], "\n"],
    [[{ type: "link", href: "p.md", content: [{ type: "text", text: "l\n\n" }] }], "[l](p.md)\n\n"],
    [[{ type: "text", text: "code\n\ncode", styles: { code: true } }, { type: "text", text: " a" }], "`code`\n\n`code` a"],
    [[{ type: "text", text: "a\n\n\nb\n", styles: { italic: true } }], "*a*\n\n\n*b*\n"],
    [[{ type: "link", href: "p.md", content: [{ type: "text", text: "l\n\nm" }] }], "[l](p.md)\n\n[m](p.md)"],
  ])("%j", (content, markdown) => expect(inlineToMarkdown(content)).toBe(markdown));

  it.each(["$a\\$b$ cost", "x $\\frac{\\$1}{2}$", "a **b** [l](p.md) `c`"])(
    "%j is stable through read and write twice",
    (markdown) => {
      const once = inlineToMarkdown(parseInlineMarkdown(markdown));
      expect(once).toBe(markdown);
      expect(inlineToMarkdown(parseInlineMarkdown(once))).toBe(markdown);
    },
  );
});

describe("inlineToPlainText", () => {
  it("gives the texts, link labels and formulas between dollars", () => {
    expect(inlineToPlainText([text("a ", "bold"), { type: "link", href: "x", content: "l" }, math("y")] as InlineContent)).toBe("a l$y$");
  });
});
