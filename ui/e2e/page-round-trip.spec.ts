// @vitest-environment jsdom
// Generated pages through both halves: the real editor conversion into an
// unmounted editor, the page writer, the engine's own write and anchoring
// through `diduraziv serve`, and back into the editor. Every page promises:
// it opens, its ids are unique, an edit of one block at any depth leaves the
// own lines of every other anchored block byte for byte as they were, and a
// save without an edit changes nothing.
// DIALECT_SEED=<n> replays a run; DIALECT_PAGES=<n> sets its size.
import { rmSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BlockNoteEditor } from "@blocknote/core";
import type { EditorBlock, SourceMap } from "../src/dialect/blockTypes";
import { reattachFrontMatter } from "../src/dialect/frontMatter";
import { serializeWikiBlocks } from "../src/dialect/fromBlocks";
import { parseWikiMarkdown } from "../src/dialect/toBlocks";
import { wikiEditorSchema } from "../src/editor/schema";
import { createInvoke } from "../src/ipc";
import { createWikiClient, type WikiClient } from "../src/wikiClient";
import { pagePieces, seededRandom, type Random } from "./pagePieces";
import { startServe, type Server } from "./serve";
import { writeWiki } from "./wikiFixture";

const seed = Number(process.env.DIALECT_SEED ?? Date.now() % 2 ** 31);
const pageCount = Number(process.env.DIALECT_PAGES ?? 200);
const parallel = 4;

function generatePage(random: Random): string {
  const count = 1 + random.below(7);
  return Array.from({ length: count }, () => random.pick(pagePieces)(random)).join("\n\n") + "\n";
}

function openInEditor(text: string) {
  const parsed = parseWikiMarkdown(text, "/wiki", "pages/p.md");
  const editor = BlockNoteEditor.create({ schema: wikiEditorSchema, initialContent: parsed.blocks as never });
  const save = () => reattachFrontMatter(text, serializeWikiBlocks(editor.document as EditorBlock[], parsed.sourceById));
  return { editor, sourceById: parsed.sourceById, save };
}

function allIds(blocks: readonly { id: string; children: readonly unknown[] }[]): string[] {
  return blocks.flatMap((block) => [block.id, ...allIds(block.children as typeof blocks)]);
}

/** Anchored blocks at any depth as loaded: anchor -> their own lines, children left out. */
function anchoredTexts(sourceById: SourceMap): Map<string, string | undefined> {
  return new Map(Object.entries(sourceById).filter(([id]) => id.startsWith("b-")).map(([id, record]) => [id, record.own]));
}

type DocumentBlock = { id: string; type: string; content?: unknown; children: readonly DocumentBlock[] };

/** Every block of the document, parents before their children. */
const allBlocks = (blocks: readonly DocumentBlock[]): DocumentBlock[] =>
  blocks.flatMap((block) => [block, ...allBlocks(block.children)]);

const editableTypes = new Set(["paragraph", "heading", "bulletListItem", "numberedListItem", "checkListItem", "quote"]);

let server: Server;
let root: string;
let client: WikiClient;

beforeAll(async () => {
  root = writeWiki({});
  server = await startServe(root);
  const url = new URL(server.url);
  // Each request on a connection of its own: the editor's work between two
  // requests can block this process longer than serve keeps an idle
  // connection, and a POST sent on a connection serve has just closed fails.
  const invoke = createInvoke({ protocol: url.protocol, search: url.search }, (path, init) =>
    fetch(new URL(path, url.origin), { ...init, headers: { ...init?.headers, connection: "close" } }),
  );
  client = createWikiClient(invoke);
});

afterAll(async () => {
  await server?.stop();
  if (root) rmSync(root, { recursive: true, force: true });
});

/** The engine's write and anchoring, as a save does them; answers the page as stored. */
async function engineSave(page: string, content: string): Promise<{ text: string; hash: string }> {
  const before = await client.getPage(page).catch(() => null);
  await client.write(page, content, before?.content_hash);
  await client.assignAnchors(page);
  const [text, record] = await Promise.all([client.read(page), client.getPage(page)]);
  return { text, hash: record.content_hash };
}

/** The page's texts at each step, for the failure report. */
type Steps = string[];

async function checkPage(n: number, random: Random, steps: Steps): Promise<void> {
  const page = `pages/p${n}.md`;
  const generated = generatePage(random);
  steps.push(generated);
  // What a user's page looks like once the engine has anchored it.
  const stored = await engineSave(page, generated);
  steps.push(stored.text);
  const loaded = openInEditor(stored.text);
  const ids = allIds(loaded.editor.document);
  expect(new Set(ids).size, "editor ids are unique").toBe(ids.length);

  const editable = allBlocks(loaded.editor.document as DocumentBlock[]).filter((block) => editableTypes.has(block.type));
  const edited = editable.length > 0 && random.next() < 0.7 ? random.pick(editable) : undefined;
  if (edited) loaded.editor.updateBlock(edited, { content: `edited ${n}` });
  const saved = await engineSave(page, loaded.save());
  steps.push(saved.text);

  const reloaded = openInEditor(saved.text);
  const reloadedIds = allIds(reloaded.editor.document);
  expect(new Set(reloadedIds).size, "editor ids are unique after a save").toBe(reloadedIds.length);
  const after = anchoredTexts(reloaded.sourceById);
  // Indented code below an item that was empty is written fenced once the
  // item has text, or it would become part of the item: it keeps its code.
  const document = allBlocks(loaded.editor.document as DocumentBlock[]);
  const below = edited ? document[document.findIndex((block) => block.id === edited.id) + 1] : undefined;
  const kindAndContent = (block: { type: string; content?: unknown } | undefined) => [block?.type, block?.content];
  for (const [id, text] of anchoredTexts(loaded.sourceById)) {
    if (id === edited?.id) expect(after.has(id), `the edited block keeps ${id}`).toBe(true);
    else if (id === below?.id && below.type === "codeBlock" && after.get(id) !== text) {
      expect(kindAndContent(reloaded.editor.getBlock(id)), `block ${id} below the edited one`).toEqual(kindAndContent(below));
    } else expect(after.get(id), `untouched block ${id}`).toBe(text);
  }

  const again = await engineSave(page, reloaded.save());
  expect(again.hash, "a save without an edit changes nothing").toBe(saved.hash);
  expect(again.text).toBe(saved.text);
}

const batchSize = 20;
const random = seededRandom(seed);
// Each page draws its own stream, so a failure replays with the seed alone.
const starts = Array.from({ length: pageCount }, () => random.below(2 ** 31));
const batches = Array.from({ length: Math.ceil(pageCount / batchSize) }, (_, b) => b * batchSize);

describe(`generated pages through the editor and the engine (DIALECT_SEED=${seed})`, () => {
  it.each(batches)("pages %i on keep their blocks and anchors", async (first) => {
    const last = Math.min(pageCount, first + batchSize);
    const failures: string[] = [];
    let next = first;
    const worker = async () => {
      while (next < last && failures.length === 0) {
        const n = next++;
        const steps: Steps = [];
        try {
          await checkPage(n, seededRandom(starts[n]), steps);
        } catch (error) {
          const names = ["generated", "anchored by the engine", "saved from the editor and anchored"];
          const shown = steps.map((text, k) => `--- ${names[k]} ---\n${text}`).join("");
          failures.push(`page ${n} (DIALECT_SEED=${seed}): ${String(error)}\n${shown}`);
        }
      }
    };
    await Promise.all(Array.from({ length: parallel }, worker));
    expect(failures, failures.join("\n\n")).toEqual([]);
  });
});
