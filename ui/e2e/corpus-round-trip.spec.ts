// Real pages through the real editor and `diduraziv serve`, in Debian's
// chromium: each page of a folder of outline pages that no one here wrote is
// opened, a word is typed at the end of one block (the deepest one holding
// text, so a nested one where the page nests), and the page is saved. The
// file then differs from the original only by that word and the anchors the
// save adds; every other difference is printed with its page and lines.
// The folder is `../shared/corpora/outliner-docs` beside the project, or
// ROUND_TRIP_CORPUS; without it the test says it was skipped.
import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openWatchedPage, refuseWebviewDialogs } from "./browser";
import { startServe } from "./serve";
import { SHOWN_WITHIN_MS, scaledMs } from "./time";
import { writeWiki } from "./wikiFixture";

const corpus = process.env.ROUND_TRIP_CORPUS ?? path.resolve(__dirname, "../../../shared/corpora/outliner-docs");
const TYPED = " zqxtyped";
const parallel = 3;

/** The corpus's page ids: every Markdown file below its folders. */
function corpusPages(): string[] {
  const walk = (folder: string): string[] =>
    readdirSync(path.join(corpus, folder), { withFileTypes: true }).flatMap((entry) => {
      const id = folder === "" ? entry.name : `${folder}/${entry.name}`;
      if (entry.isDirectory()) return walk(id);
      return entry.name.endsWith(".md") && folder !== "" ? [id] : [];
    });
  return walk("").sort();
}

const anchorAtEnd = / \^b-[A-Za-z0-9]{8}(?=\r?$)/;
const anchorLine = /^[ \t>]*\^b-[A-Za-z0-9]{8}[ \t]*$/;
/** The line ends a table, code, a formula or an image: the blocks an anchor line goes below. */
const carriesAnchorLine = (line: string) => /^\s*(\||```|~~~|\$\$|!\[)|\|\s*$|\$\$\s*$|^( {4}|\t)/.test(line);

/** A saved line that ended in an anchor; the anchoring takes the line's trailing white space. */
const ANCHORED = "\u0000";

/** The saved text as it would be without the anchors a save may add. */
function withoutAnchors(text: string): string[] {
  const lines = text.split("\n");
  return lines
    .filter((line, i) => !(anchorLine.test(line) && i > 0 && carriesAnchorLine(lines[i - 1])))
    .map((line) => (anchorAtEnd.test(line) ? line.replace(anchorAtEnd, "") + ANCHORED : line));
}

function sameLine(original: string, saved: string): boolean {
  if (!saved.endsWith(ANCHORED)) return original === saved;
  return original.replace(/[ \t]+(?=\r?$)/, "") === saved.slice(0, -1).replace(/[ \t]+(?=\r?$)/, "");
}

/** Each run of lines where `a` and `b` differ, as a short excerpt of both. */
function differences(a: readonly string[], b: readonly string[]): string[] {
  // Longest common subsequence of lines: the pages are short.
  const rows = a.length + 1;
  const columns = b.length + 1;
  const common = new Uint32Array(rows * columns);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      common[i * columns + j] =
        sameLine(a[i], b[j]) ? common[(i + 1) * columns + j + 1] + 1 : Math.max(common[(i + 1) * columns + j], common[i * columns + j + 1]);
    }
  }
  const hunks: string[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && sameLine(a[i], b[j])) {
      i++;
      j++;
      continue;
    }
    const [fromA, fromB] = [i, j];
    while ((i < a.length || j < b.length) && !(i < a.length && j < b.length && sameLine(a[i], b[j]))) {
      if (j >= b.length || (i < a.length && common[(i + 1) * columns + j] >= common[i * columns + j + 1])) i++;
      else j++;
    }
    const show = (lines: readonly string[], from: number, to: number) => lines.slice(from, Math.min(to, from + 6)).map((line) => JSON.stringify(line.replace(ANCHORED, "")));
    hunks.push(`  line ${fromA + 1}:\n    was ${show(a, fromA, i).join("\n        ")}\n    now ${show(b, fromB, j).join("\n        ")}`);
  }
  return hunks;
}

/**
 * Puts the caret at the end of the deepest block holding plain text and
 * answers its text; null when the page has no such block.
 */
async function caretAtDeepestText(page: Page): Promise<string | null> {
  return page.evaluate(() => {
    const editable = ["paragraph", "bulletListItem", "numberedListItem", "checkListItem", "heading"];
    let best: { inline: Element; depth: number } | null = null;
    for (const content of document.querySelectorAll(".bn-editor .bn-block-content")) {
      if (!editable.includes(content.getAttribute("data-content-type") ?? "")) continue;
      const inline = content.querySelector(".bn-inline-content");
      // Plain text only: the word then lands in the text, not in a link or a mark.
      if (!inline || inline.textContent === "" || inline.querySelector("a, code, strong, em, s, span[data-inline-content-type]")) continue;
      let depth = 0;
      for (let node: Element | null = content; node; node = node.parentElement?.closest(".bn-block-group") ?? null) depth++;
      if (best === null || depth > best.depth) best = { inline, depth };
    }
    if (best === null) return null;
    const walker = document.createTreeWalker(best.inline, NodeFilter.SHOW_TEXT);
    let last: Text | null = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node as Text;
    if (last === null) return null;
    (best.inline.closest("[contenteditable=true]") as HTMLElement).focus();
    const range = document.createRange();
    range.setStart(last, last.length);
    range.collapse(true);
    const selection = window.getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
    return best.inline.textContent;
  });
}

/** The differences of one page after the round trip, each with its excerpt; [] when it kept its promise. */
async function roundTrip(id: string): Promise<string[]> {
  const original = readFileSync(path.join(corpus, id), "utf8");
  const root = writeWiki({ [id]: original });
  const server = await startServe(root);
  const { page, errors } = await openWatchedPage();
  refuseWebviewDialogs(page, errors);
  try {
    await page.goto(server.url);
    await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(id);
    await page.locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
    const target = await caretAtDeepestText(page);
    if (target === null) return [];
    await page.keyboard.type(TYPED);
    await expect.poll(() => page.getByTestId("wiki-save-state").textContent(), { timeout: SHOWN_WITHIN_MS }).not.toBe("Saved");
    await page.getByTestId("wiki-save-button").click();
    const file = () => readFileSync(path.join(root, id), "utf8");
    await expect.poll(() => file().includes(TYPED.trim()), { timeout: SHOWN_WITHIN_MS }).toBe(true);
    await expect.poll(() => page.getByTestId("wiki-save-state").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe("Saved");
    const saved = file();
    const found: string[] = [];
    if (saved.split(TYPED).length !== 2) found.push(`  the typed word is not in the file once, after ${JSON.stringify(target.slice(-40))}`);
    found.push(...differences(original.split("\n"), withoutAnchors(saved.replace(TYPED, ""))));
    if (errors.length > 0) found.push(`  errors: ${errors.join("; ")}`);
    return found;
  } finally {
    await page.close();
    await server.stop();
    rmSync(root, { recursive: true, force: true });
  }
}

const present = existsSync(corpus);
if (!present) console.warn(`corpus round trip skipped: no folder at ${corpus} (ROUND_TRIP_CORPUS names another)`);

describe("real pages through the editor and the engine", () => {
  it.skipIf(!present)(
    "differ after a typed word and a save only by that word and anchors",
    async () => {
      const pages = corpusPages();
      const report: string[] = [];
      let next = 0;
      const worker = async () => {
        while (next < pages.length) {
          const id = pages[next++];
          const found = await roundTrip(id).catch((error: unknown) => [`  ${String(error)}`]);
          if (found.length > 0) report.push(`${id}:\n${found.join("\n")}`);
        }
      };
      const started = performance.now();
      await Promise.all(Array.from({ length: parallel }, worker));
      console.log(`corpus round trip: ${pages.length} pages in ${Math.round((performance.now() - started) / 1000)} s`);
      expect(report, report.join("\n\n")).toEqual([]);
    },
    scaledMs(900_000),
  );
});
