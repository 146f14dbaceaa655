// The workspace's layout at the window's default size, 1200 x 800, against
// the real `diduraziv serve`: the editor toolbar keeps each of its two rows
// on one line, and the sidebar keeps its head, its buttons and a scrolling
// Knowledge Tree however much the AI Organize and Ask panels hold. Each
// flow checks positions and sizes, and leaves a screenshot beside the
// binary it ran.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterEach, expect, it } from "vitest";
import { openWatchedPage } from "./browser";
import { box, boxes, DEFAULT_WINDOW, screenshot, type Box } from "./layoutBoxes";
import { queueDialogAnswer } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";
import { serveWiki, type ServedWiki } from "./wikiFixture";

let wiki: ServedWiki | undefined;

afterEach(async () => {
  await wiki?.close();
  wiki = undefined;
});

async function open(pages: Record<string, string>): Promise<{ page: Page; errors: string[] }> {
  wiki = await serveWiki(pages);
  const { page, errors } = await openWatchedPage();
  await page.setViewportSize(DEFAULT_WINDOW);
  await page.goto(wiki.server.url);
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  return { page, errors };
}

/** Every box shares one line: each one's middle lies within all the others' spans. */
function oneLine(found: Box[]): boolean {
  return found.every((a) => found.every((b) => a.top + a.height / 2 > b.top && a.top + a.height / 2 < b.bottom));
}

it("keeps each row of the editor toolbar on one line, the buttons that do not fit behind More", async () => {
  const { page, errors } = await open({
    "pages/a-page-with-a-long-name-of-its-own.md": "# Title ^b-aaaaaaaa\n\nText ^b-bbbbbbbb\n",
  });
  const toolbar = await box(page, '[data-testid="wiki-editor-toolbar"]');
  const rows = await boxes(page, '[data-testid="wiki-editor-toolbar"] > .wiki-toolbar-row');
  expect(rows).toHaveLength(2);
  for (const row of ["first", "second"]) {
    const index = row === "first" ? 1 : 2;
    const items = await boxes(page, `[data-testid="wiki-editor-toolbar"] > .wiki-toolbar-row:nth-child(${index}) button`);
    expect(items.length, `${row} row's buttons`).toBeGreaterThan(3);
    expect(oneLine(items), `${row} row on one line: ${JSON.stringify(items.map((b) => b.top))}`).toBe(true);
    for (const item of items) expect(item.right).toBeLessThanOrEqual(toolbar.right);
  }
  // Two lines of buttons and nothing more.
  const button = (await boxes(page, '[data-testid="wiki-toolbar-image"]'))[0];
  expect(toolbar.height).toBeLessThan(3 * button.height + 24);
  await screenshot(page, "toolbar-1200x800.png");

  // Every insert is there: on the row, or in the menu behind More.
  const inserts = ["image", "formula", "page-link", "block-ref", "tag", "property", "callout", "provenance", "table", "clear-formatting"];
  if ((await page.getByTestId("wiki-toolbar-more").count()) === 1) {
    await page.getByTestId("wiki-toolbar-more").click();
    await page.getByTestId("wiki-toolbar-menu").waitFor({ timeout: SHOWN_WITHIN_MS });
  }
  for (const name of inserts) expect(await page.getByTestId(`wiki-toolbar-${name}`).isVisible(), name).toBe(true);

  // A button from the menu works as one on the row: the last one, Clear
  // format, makes the heading the cursor is in a paragraph.
  const last = page.getByTestId("wiki-toolbar-clear-formatting");
  const inMenu = await page.getByTestId("wiki-toolbar-menu").locator('[data-testid="wiki-toolbar-clear-formatting"]').count();
  const editor = page.getByTestId("wiki-formatted-editor-panel");
  await editor.getByText("Title").click();
  if (inMenu === 1) await page.getByTestId("wiki-toolbar-more").click();
  await last.click();
  await expect.poll(() => page.getByTestId("wiki-toolbar-menu").count()).toBe(0);
  await expect
    .poll(() => editor.locator(".bn-block-content").first().getAttribute("data-content-type"))
    .toBe("paragraph");
  expect(await editor.locator(".bn-block-content").first().textContent()).toBe("Title");
  expect(errors).toEqual([]);
});

it("keeps the sidebar's head, buttons and a scrolling tree whatever AI Organize and Ask hold", async () => {
  const pages: Record<string, string> = { "pages/home.md": "# Home ^b-home0001\n\nSolar panels and wind. ^b-home0002\n" };
  for (let i = 0; i < 60; i++) pages[`pages/p${String(i).padStart(2, "0")}.md`] = `# Page ${i}\n\nsolar note ${i}\n`;
  const outside = mkdtempSync(path.join(tmpdir(), "diduraziv-layout-"));
  try {
    const { page, errors } = await open(pages);
    const head = await box(page, ".wiki-sidebar-head");
    const create = await box(page, '[data-testid="wiki-create-page-button"]');

    // AI Organize shows a task with its plan, Ask an answer with its passages.
    const file = path.join(outside, "notes.md");
    writeFileSync(file, "# Notes\n\n" + "Solar panels turn sunlight into current. ".repeat(40) + "\n");
    await queueDialogAnswer(page, [file]);
    await page.getByTestId("wiki-workflow-ingest-button").click();
    await page.getByTestId("wiki-dialog-input").fill("");
    await page.getByTestId("wiki-dialog-confirm").click();
    await expect
      .poll(() => page.getByTestId("wiki-workflow-status").getAttribute("data-status"), { timeout: SHOWN_WITHIN_MS })
      .toBe("awaiting_confirmation");
    await page.getByTestId("wiki-ask-input").fill("solar");
    await page.getByTestId("wiki-ask-submit-button").click();
    await page.getByTestId("wiki-ask-citation").first().waitFor({ timeout: SHOWN_WITHIN_MS });

    const sidebar = await box(page, '[data-testid="wiki-sidebar"]');
    const buttons = await box(page, ".wiki-sidebar-buttons");
    const panels = await box(page, '[data-testid="wiki-sidebar-panels"]');
    const tree = await box(page, '[data-testid="wiki-sidebar-tree"]');
    const room = sidebar.bottom - buttons.bottom;
    // The head and Create page stay where they were.
    expect(await box(page, ".wiki-sidebar-head")).toEqual(head);
    expect(await box(page, '[data-testid="wiki-create-page-button"]')).toEqual(create);
    // Below the buttons the panels hold at most half; the tree has the rest, below them.
    expect(panels.top).toBeGreaterThanOrEqual(buttons.bottom - 1);
    expect(panels.height).toBeLessThanOrEqual(room / 2 + 1);
    expect(tree.top).toBeGreaterThanOrEqual(panels.bottom - 1);
    expect(Math.abs(tree.bottom - sidebar.bottom)).toBeLessThanOrEqual(1);
    expect(tree.height).toBeGreaterThanOrEqual(room / 2 - 1);
    await screenshot(page, "sidebar-1200x800.png");

    // The tree scrolls on its own; the sidebar never does.
    const scroll = await page.getByTestId("wiki-sidebar-tree").evaluate((element) => {
      element.scrollTop = element.scrollHeight;
      return { scrolled: element.scrollTop, sidebar: element.closest('[data-testid="wiki-sidebar"]')!.scrollTop };
    });
    expect(scroll.scrolled).toBeGreaterThan(0);
    expect(scroll.sidebar).toBe(0);
    expect(await box(page, ".wiki-sidebar-head")).toEqual(head);

    // The last row is the tree's own: a click on it opens its page.
    const lastRow = page.locator(".wiki-tree-page", { hasText: "Page 59" });
    await lastRow.waitFor({ timeout: SHOWN_WITHIN_MS });
    const row = await lastRow.boundingBox();
    expect(row).not.toBeNull();
    const hit = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.closest(".wiki-tree-page")?.textContent ?? "",
      [row!.x + row!.width / 2, row!.y + row!.height / 2],
    );
    expect(hit).toContain("Page 59");
    await lastRow.click();
    await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent()).toBe("pages/p59.md");
    expect(errors).toEqual([]);
  } finally {
    rmSync(outside, { recursive: true, force: true });
  }
});
