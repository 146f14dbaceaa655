// The baseline a page opens with is what its blocks write back: a page
// saved untouched is the page the editor would write, never one the load
// assumed. Over the shared corpus, seeded generated pages (repeated anchors,
// blocks without one) and an empty page. DIALECT_SEED=<n> replays a run.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { expect, it } from "vitest";
import { pagePieces, seededRandom } from "../../e2e/pagePieces";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { convertInSlices } from "./convertOnThisThread";
import { resolveImageUrl } from "./images";

const corpus = path.resolve(__dirname, "../../../wiki_engine/tests/dialect_corpus");
const corpusPages = readdirSync(corpus)
  .filter((name) => name.endsWith(".md") && name !== "README.md")
  .sort()
  .map((name) => [name, readFileSync(path.join(corpus, name), "utf8")] as const);

const seed = Number(process.env.DIALECT_SEED ?? Date.now() % 2 ** 31);
const random = seededRandom(seed);
const generated = Array.from({ length: 200 }, (_, k) => {
  const pieces = Array.from({ length: 1 + random.below(12) }, () => random.pick(pagePieces)(random));
  // A piece twice gives repeated anchors, which the editor's ids must tell apart.
  if (random.next() < 0.3) pieces.push(pieces[0]);
  return [`generated ${k} (seed ${seed})`, pieces.join("\n\n") + "\n"] as const;
});

it.each([...corpusPages, ...generated, ["an empty page", ""] as const])("%s", async (_, text) => {
  const whole = parseWikiMarkdown(text, "/wiki", "pages/p.md", (p) => resolveImageUrl({}, p));
  const converted = await convertInSlices({ text, wikiRoot: "/wiki", pageId: "pages/p.md", imageUrls: {} }, () => false);
  expect(converted).toEqual({ ...whole, baseline: serializeWikiBlocks(whole.blocks, whole.sourceById) });
});
