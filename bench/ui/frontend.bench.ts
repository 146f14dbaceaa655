// The front end at speed, in Debian's chromium against the real `serve` on a
// generated wiki of 10,000 pages with one long page of 1,000 blocks. Each
// figure stands beside a plain page doing the same with the same text, so a
// busy machine shows in both. Prints a table; asserts nothing about time.
// The tab measured is brought to the front first: a tab behind another has
// its timers held to one a second, which would be measured instead.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { test } from "vitest";
import { launchChromium } from "../../ui/e2e/browser";
import { binaryPath, startServe } from "../../ui/e2e/serve";

const PAGES = 10_000;
const LONG_PAGE_BLOCKS = 1_000;
const LONG_PAGE_ID = "pages/Long Page.md";
const TYPED = "the quick brown fox jumps over the lazy dog again ";
const WAIT_LIMIT_MS = 600_000;
const genWiki = process.env.GEN_WIKI ?? path.resolve(__dirname, "../../build/bench/gen_wiki");

// Main-thread tasks longer than 50 ms, collected from the first script on.
const LONG_TASKS = `
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
`;

// Each key's time from its keydown, as the page stamped it, to the end of the
// first frame after it: what the person typing waits for, without the test
// driver's own round trips to the browser, which on a busy machine were most
// of the time measured around each key. Capturing on the window, it sees every
// keydown before any handler of the page can stop it.
const KEY_FRAMES = `
  window.__keyFrames = [];
  addEventListener("keydown", (event) => {
    const pressed = event.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__keyFrames.push(performance.now() - pressed), 0));
  }, true);
`;

interface Row {
  figure: string;
  app: number;
  reference: number;
  target: string;
}

const now = () => performance.now();

/**
 * Resolves in the first frame in which `selector` matches. Playwright's own
 * waits look again after growing pauses, half a second apart in the end, so
 * they would measure their own pauses instead of the page.
 */
const appeared = (page: Page, selector: string) =>
  page.waitForFunction((css) => document.querySelector(css) !== null, selector, { polling: "raf", timeout: WAIT_LIMIT_MS });

/** Resolves once the page has handled what came before and painted a frame. */
const settled = (page: Page) =>
  page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0))));

async function longestTask(page: Page, since: number): Promise<number> {
  const tasks = await page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks);
  return Math.max(0, ...tasks.slice(since));
}
const taskCount = (page: Page) =>
  page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks.length);

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

interface KeyTimes {
  frames: number[]; // in the page: keydown to the end of the next frame
  roundTrips: number[]; // in the driver: sending the key to the end of the next frame
}

/** Per-key times of typing TYPED where the caret is, one key after the other. */
async function typeTimed(page: Page): Promise<KeyTimes> {
  // Installed here, on both pages alike: the plain page's content is written
  // with document.open, which drops the window's listeners.
  await page.evaluate(KEY_FRAMES);
  const roundTrips: number[] = [];
  for (const key of TYPED) {
    const start = now();
    await page.keyboard.press(key === " " ? "Space" : key);
    // The key's own frame callback was asked for before this one.
    await settled(page);
    roundTrips.push(now() - start);
  }
  const frames = await page.evaluate(() => (window as unknown as { __keyFrames: number[] }).__keyFrames);
  return { frames, roundTrips };
}

/**
 * Starts the browser's spell checker before anything is measured. The
 * browser starts it at the first check of a session and then loads its
 * dictionary into every open tab at once, tens of milliseconds in each. Left
 * to the typing, whichever page typed a word first paid that for both: the
 * editor, typed first, at its first space; the plain page not at all. Blink
 * checks a caret the user placed, and a caret the editor places itself only
 * once a word is typed, so a click into a plain editable of a tab of its
 * own starts it; that tab is closed once idle, when its check has been sent.
 */
async function startSpellChecker(context: BrowserContext): Promise<void> {
  const scratch = await context.newPage();
  await scratch.setContent(`<div id="words" contenteditable="true">a few words to check</div>`);
  await scratch.click("#words");
  await scratch.evaluate(() => new Promise<void>((done) => requestIdleCallback(() => done())));
  await scratch.close();
}

/** The page's blocks as the plain page shows them: one paragraph each. */
function plainBlocks(markdown: string): string[] {
  const body = markdown.replace(/^---\n[\s\S]*?\n---\n/, "");
  return body
    .split(/\n\s*\n/)
    .map((block) => block.trim())
    .filter((block) => block !== "");
}

const escapeHtml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

test("front end at speed", async () => {
  const base = mkdtempSync(path.join(tmpdir(), "ui-bench-"));
  const root = path.join(base, "wiki");
  execFileSync(genWiki, [root, String(PAGES), "1", String(LONG_PAGE_BLOCKS)]);
  const longText = readFileSync(path.join(root, LONG_PAGE_ID), "utf8");
  const lastAnchor = [...longText.matchAll(/\^(b-[A-Za-z0-9]+)/g)].pop()![1];
  const blocks = plainBlocks(longText);
  const env = { XDG_CONFIG_HOME: path.join(base, "config") };
  // The index is built first, so that `serve` starts on it as on a wiki in use.
  execFileSync(binaryPath, ["call", "--root", root, "wiki_stats"], { env: { ...process.env, ...env }, stdio: "ignore" });
  const server = await startServe(root, env);
  const browser = await launchChromium();
  const rows: Row[] = [];
  const measured = (row: Row) => {
    rows.push(row);
    console.log(`${row.figure}: ${row.app.toFixed(1)} ms (plain ${row.reference.toFixed(1)} ms)`);
  };
  try {
    await browser.context.addInitScript(LONG_TASKS);
    // Waits end on conditions; on a loaded machine they may take minutes.
    browser.context.setDefaultTimeout(WAIT_LIMIT_MS);
    await startSpellChecker(browser.context);

    // First page list: navigation to the first entry of the page tree.
    const app = await browser.context.newPage();
    let start = now();
    await app.goto(server.url);
    await appeared(app, ".wiki-tree-page");
    const listMs = now() - start;
    const treeEntries = await app.locator(".wiki-tree-page, .wiki-tree-dir").count();

    const plain = await browser.context.newPage();
    const titles = JSON.stringify(Array.from({ length: PAGES + 2 }, (_, k) => `Topic ${String(k).padStart(5, "0")}`));
    start = now();
    await plain.setContent(
      `<ul id="list"></ul><script>const ul = document.getElementById("list");
       for (const title of ${titles}) { const li = document.createElement("li"); li.textContent = title; ul.append(li); }</script>`,
    );
    await appeared(plain, "#list li");
    await settled(plain);
    measured({ figure: `first page list (${treeEntries} tree entries in DOM)`, app: listMs, reference: now() - start, target: "<= 1500" });

    // Open of the long page, from a click on its search result to its last block in the editor.
    await app.bringToFront();
    await app.locator("[data-testid=wiki-editor-page-id]").waitFor();
    await app.fill("[data-testid=wiki-search-input]", "Long Page");
    await app.click("[data-testid=wiki-search-button]");
    const result = app.locator("[data-testid=wiki-search-page-result]", { hasText: "Long Page" }).first();
    await result.waitFor();
    await settled(app);
    let tasksBefore = await taskCount(app);
    start = now();
    await result.click();
    const lastSelector = `.wiki-blocknote .bn-block-outer[data-id="${lastAnchor}"]`;
    await appeared(app, lastSelector);
    const last = app.locator(lastSelector);
    await settled(app);
    const openMs = now() - start;
    const openTask = await longestTask(app, tasksBefore);

    const paragraphs = blocks.map((block) => `<p>${escapeHtml(block)}</p>`).join("");
    await plain.bringToFront();
    tasksBefore = await taskCount(plain);
    start = now();
    await plain.setContent(`<div id="doc" contenteditable="true">${paragraphs}</div>`);
    await appeared(plain, "#doc p:last-child");
    await settled(plain);
    measured({ figure: `open of a ${LONG_PAGE_BLOCKS}-block page`, app: openMs, reference: now() - start, target: "<= 1000" });
    measured({ figure: "  longest main-thread task while opening", app: openTask, reference: await longestTask(plain, tasksBefore), target: "~100" });

    // Typing at the end of the last block.
    await app.bringToFront();
    await last.scrollIntoViewIfNeeded();
    await last.locator(".bn-inline-content").click();
    await app.keyboard.press("End");
    await settled(app);
    tasksBefore = await taskCount(app);
    const appKeys = await typeTimed(app);
    const appTask = await longestTask(app, tasksBefore);

    await plain.bringToFront();
    await plain.locator("#doc p").last().click();
    await plain.keyboard.press("End");
    await settled(plain);
    tasksBefore = await taskCount(plain);
    const plainKeys = await typeTimed(plain);
    const plainTask = await longestTask(plain, tasksBefore);
    const p95 = percentile(plainKeys.frames, 95);
    measured({ figure: `keystroke p50 (${TYPED.length} keys)`, app: percentile(appKeys.frames, 50), reference: percentile(plainKeys.frames, 50), target: "" });
    measured({ figure: "keystroke p95", app: percentile(appKeys.frames, 95), reference: p95, target: `<= 50 and <= ${(2 * p95).toFixed(0)}` });
    measured({ figure: "  p95 through the test driver", app: percentile(appKeys.roundTrips, 95), reference: percentile(plainKeys.roundTrips, 95), target: "" });
    measured({ figure: "  longest main-thread task while typing", app: appTask, reference: plainTask, target: "" });

    // A save of the typed page, from the click to the page read back clean:
    // written, anchored and opened again. The plain page has nothing to save.
    await app.bringToFront();
    const saveState = app.locator("[data-testid=wiki-save-state]");
    await saveState.filter({ hasText: "Unsaved" }).waitFor();
    tasksBefore = await taskCount(app);
    start = now();
    await app.click("[data-testid=wiki-save-button]");
    await app.waitForFunction(() => document.querySelector("[data-testid=wiki-save-state]")?.textContent === "Saved");
    await appeared(app, lastSelector);
    await settled(app);
    measured({ figure: `save of the ${LONG_PAGE_BLOCKS}-block page`, app: now() - start, reference: 0, target: "" });
    measured({ figure: "  longest main-thread task while saving", app: await longestTask(app, tasksBefore), reference: 0, target: "" });
  } finally {
    await browser.close();
    await server.stop();
    rmSync(base, { recursive: true, force: true });
  }

  const line = (cells: string[]) => cells[0].padEnd(48) + cells.slice(1).map((cell) => cell.padStart(12)).join("  ");
  console.log(["", line(["figure", "app ms", "plain ms", "target ms"]),
    ...rows.map((row) => line([row.figure, row.app.toFixed(1), row.reference.toFixed(1), row.target]))].join("\n"));
});
