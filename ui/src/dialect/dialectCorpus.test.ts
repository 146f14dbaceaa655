// The shared corpus of sample pages: every case read by the editor's
// conversion must give the blocks its `<name>.editor.json` names, and carry
// the same anchors, in the same order, as the engine's parser finds
// (`<name>.engine.json`), and be written back byte for byte while untouched.
// Where the readers differ by design (the blocks they
// make of the same lines), the editor's file says so in `differs`.
// DIALECT_CORPUS_WRITE=1 writes the editor files from the conversion.
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { EditorBlock, InlineContent, TableContent } from "./blockTypes";
import { serializeWikiBlocks } from "./fromBlocks";
import { reattachFrontMatter } from "./frontMatter";
import { inlineToMarkdown } from "./inline";
import { parseWikiMarkdown } from "./toBlocks";

const corpus = path.resolve(__dirname, "../../../wiki_engine/tests/dialect_corpus");
const cases = readdirSync(corpus)
  .filter((name) => name.endsWith(".md") && name !== "README.md")
  .map((name) => name.slice(0, -3))
  .sort();

/** A block as the corpus names it: type, id when it is an anchor, the text or props that matter, children. */
interface CorpusBlock {
  type: string;
  id: string | null;
  text?: string;
  props?: Record<string, unknown>;
  rows?: number;
  children?: CorpusBlock[];
}

interface EditorCase {
  blocks: CorpusBlock[];
  /** Where the readers differ by design; the anchors agree all the same. */
  differs?: string;
}

function corpusBlock(block: EditorBlock): CorpusBlock {
  const out: CorpusBlock = { type: block.type, id: block.id?.startsWith("b-") ? block.id : null };
  const content = block.content;
  if (content !== undefined && (typeof content !== "object" || Array.isArray(content))) {
    out.text = inlineToMarkdown(content as InlineContent);
  } else if (content !== undefined) {
    out.rows = (content as TableContent).rows.length;
  }
  const props = Object.fromEntries(Object.entries(block.props ?? {}).filter(([key]) => key !== "url"));
  if (Object.keys(props).length > 0) out.props = props;
  const children = (block.children ?? []).map(corpusBlock);
  if (children.length > 0) out.children = children;
  return out;
}

const anchors = (blocks: readonly CorpusBlock[]): string[] =>
  blocks.flatMap((block) => [...(block.id ? [block.id] : []), ...anchors(block.children ?? [])]);

const read = (name: string) => readFileSync(path.join(corpus, name), "utf8");

describe("the page dialect corpus", () => {
  it("has cases", () => expect(cases.length).toBeGreaterThan(0));

  it.each(cases)("%s", (name) => {
    const page = read(`${name}.md`);
    const parsed = parseWikiMarkdown(page);
    expect(reattachFrontMatter(page, serializeWikiBlocks(parsed.blocks, parsed.sourceById)), "written back untouched").toBe(page);
    const blocks = parsed.blocks.map(corpusBlock);
    const editorFile = path.join(corpus, `${name}.editor.json`);
    if (process.env.DIALECT_CORPUS_WRITE === "1") {
      const differs = (JSON.parse(readFileSync(editorFile, "utf8")) as EditorCase).differs;
      writeFileSync(editorFile, JSON.stringify({ ...(differs ? { differs } : {}), blocks }, null, 2) + "\n");
    }
    const expected = JSON.parse(readFileSync(editorFile, "utf8")) as EditorCase;
    expect(blocks).toEqual(expected.blocks);
    const engine = JSON.parse(read(`${name}.engine.json`)) as { id: string | null }[];
    expect(anchors(blocks)).toEqual(engine.flatMap((block) => (block.id ? [block.id] : [])));
  });
});
