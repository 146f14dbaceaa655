// A page read part by part gives exactly what the whole text gives: blocks,
// ids, source map and the Markdown written back. Cut at every place the
// splitter allows, over the shared corpus and seeded generated pages whose
// pieces reach across blank lines. DIALECT_SEED=<n> replays a run.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { pagePieces, seededRandom, type Piece, type Random } from "../../e2e/pagePieces";
import { convertInSlices } from "../workspace/convertOnThisThread";
import { resolveImageUrl } from "../workspace/images";
import { serializeWikiBlocks } from "./fromBlocks";
import { runSteps } from "./steps";
import { parseWikiMarkdown, readWikiMarkdown } from "./toBlocks";
import { parseInParts, partStarts } from "./topLevelParts";

const corpus = path.resolve(__dirname, "../../../wiki_engine/tests/dialect_corpus");
const corpusPages = readdirSync(corpus)
  .filter((name) => name.endsWith(".md") && name !== "README.md")
  .sort()
  .map((name) => [name, readFileSync(path.join(corpus, name), "utf8")] as const);

/** Pieces that run on past a blank line, or that another piece's reading depends on. */
const reachingPieces: readonly Piece[] = [
  () => "```\nfenced\n\nafter a blank\n\n```",
  () => "````md\n```\n\nstill inside\n````",
  () => "~~~\nopen to the end\n\nplain?",
  () => "- item\n  ```\n  fenced in an item\n\nout",
  () => "- a\n  - b\n    ```\n    deep\n\n          ```",
  () => "> ```\n> in a quote\n>\n> ```",
  () => "<script>\nlet a;\n\n</script> after",
  () => "<!--\ncomment\n\nstill comment\n-->",
  () => "<pre>\n\nkept\n\n</pre>",
  () => "<div>\nhtml\n\nparagraph</div>",
  () => "> quoted\nlazy line\n\n> quoted again",
  (r) => `- loose ^b-${r.below(9)}loose0\n\n  more of it\n\n- next\n\n    indented in item`,
  () => "1. one\n\n2. two\n\n10) ten",
  () => "    code\n\n    more code\n\nafter",
  () => "Setext\n===\n\n***\n\n---\n\n* * *",
  () => "a | b\n--|--\n1 | 2\n\n| c |\n|---|\n| 3 |",
  () => "[ref]: pages/x.md\n\nSee [ref] and [ref][].",
  () => "A note[^n].\n\n[^n]: the note\n\n    its second paragraph",
  () => "text\r\nwith CRLF\r\n\r\nsecond\r\n",
  () => "$$\n\nx\n\n$$",
  () => "para\n^b-anchor01",
];

const allPieces = [...pagePieces, ...reachingPieces];
const separators = ["\n\n", "\n\n", "\n\n\n", "\n"];

function generatePage(random: Random): string {
  const count = 2 + random.below(10);
  let page = random.pick(allPieces)(random);
  for (let k = 1; k < count; k++) page += random.pick(separators) + random.pick(allPieces)(random);
  return page + "\n";
}

const seed = Number(process.env.DIALECT_SEED ?? Date.now() % 2 ** 31);
const random = seededRandom(seed);
const generated = Array.from({ length: 400 }, (_, k) => [`generated ${k} (seed ${seed})`, generatePage(random)] as const);

/** The page read with a cut at every place the splitter allows. */
const readInParts = (text: string) =>
  runSteps(readWikiMarkdown((part) => parseInParts(part, 1), text, "/wiki", "pages/p.md"));

describe("a page read part by part", () => {
  it.each([...corpusPages, ...generated])("reads as the whole text: %s", (_, text) => {
    const whole = parseWikiMarkdown(text, "/wiki", "pages/p.md");
    const parts = readInParts(text);
    expect(parts.blocks).toEqual(whole.blocks);
    expect(parts.sourceById).toEqual(whole.sourceById);
    expect(serializeWikiBlocks(parts.blocks, parts.sourceById)).toBe(serializeWikiBlocks(whole.blocks, whole.sourceById));
  });

  it("is cut at all on these pages", () => {
    const cuts = generated.reduce((sum, [, text]) => sum + partStarts(text, 1).length - 1, 0);
    expect(cuts).toBeGreaterThan(generated.length);
  });
});

describe("where a text is cut", () => {
  const cases: [string, string, number[]][] = [
    ["between paragraphs", "a\n\nb\n\nc\n", [0, 3, 6]],
    ["not inside a fence", "```\na\n\nb\n```\n\nc\n", [0, 14]],
    ["not before a list item, an indented line or a table row", "- a\n\n- b\n\n  c\n\n| d |\n", [0]],
    ["not inside an HTML comment", "<!--\n\nx\n-->\n\ny\n", [0, 13]],
    ["nowhere in a text with a definition", "[a]: /x\n\nb\n\nc\n", [0]],
    ["nowhere in a text with a lone CR", "a\r\rb\n\nc\n", [0]],
  ];
  it.each(cases)("%s", (_, text, starts) => expect(partStarts(text, 1)).toEqual(starts));
});

describe("a page converted in slices", () => {
  // Pages as the engine writes them: no definitions, so the text is cut.
  // Long enough to be cut into several parts; the whole read and the deep
  // comparison of both stay within a test's bound on a busy machine.
  const pieces = seededRandom(seed);
  const page = (length: number) => Array.from({ length }, () => pieces.pick(pagePieces)(pieces)).join("\n\n") + "\n";
  const longPage = page(400);
  const request = { text: longPage, wikiRoot: "/wiki", pageId: "pages/p.md", imageUrls: {} };
  // Many slices long on any machine: the stop comes before the second.
  const longerRequest = { ...request, text: page(2000) };

  it("gives what the whole text gives, its baseline too", async () => {
    const whole = parseWikiMarkdown(longPage, "/wiki", "pages/p.md", (p) => resolveImageUrl({}, p));
    const sliced = await convertInSlices(request, () => false);
    expect(sliced).toEqual({ ...whole, baseline: serializeWikiBlocks(whole.blocks, whole.sourceById) });
    expect(partStarts(longPage).length).toBeGreaterThan(4);
  });

  it("stops between slices once superseded", async () => {
    let asked = 0;
    expect(await convertInSlices(longerRequest, () => ++asked > 1)).toBeNull();
    expect(asked).toBe(2);
  });
});
