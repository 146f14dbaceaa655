// The Graph tab in Debian's chromium against `diduraziv serve`: the real
// graph of a small wiki drawn, filtered and focused; a double-click opens a
// page, asking first while the open page has unsaved edits; zoom and pan
// come back after a reload.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { SHOWN_WITHIN_MS } from "./time";
import { openWatchedPage } from "./browser";


const pages: Record<string, string> = {
  "concepts/gamma.md": "# Gamma ^b-gamma001\n",
  "pages/alpha.md": "# Alpha ^b-alpha001\n\nSee [[pages/beta.md]] and #ml ^b-alpha002\n",
  "pages/beta.md": "# Beta ^b-beta0001\n\nOn [[concepts/gamma.md]] ^b-beta0002\n",
  "pages/lonely.md": "# Lonely ^b-lonely01\n\nnothing links here ^b-lonely02\n",
};

let wiki: ServedWiki | undefined;

beforeAll(async () => {
  wiki = await serveWiki(pages);
});

afterAll(async () => {
  await wiki?.close();
});

async function openApp(): Promise<{ page: Page; errors: string[] }> {
  const { page, errors } = await openWatchedPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(wiki!.server.url);
  await expect
    .poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe("concepts/gamma.md");
  return { page, errors };
}

async function openGraphTab(page: Page) {
  await page.getByTestId("wiki-view-tab-graph").click();
  await page.getByTestId("wiki-graph-drawing").waitFor({ timeout: SHOWN_WITHIN_MS });
}

const drawn = (page: Page) =>
  page.getByTestId("wiki-graph-node").evaluateAll((nodes) => nodes.map((n) => n.getAttribute("data-node-id")).sort());
const summary = (page: Page) => page.getByTestId("wiki-graph-summary").textContent();
const node = (page: Page, id: string) => page.locator(`[data-node-id="${id}"] circle`);
const editorPageId = (page: Page) => page.getByTestId("wiki-editor-page-id").textContent();

it("draws the whole wiki with its references, the open page focused", async () => {
  const { page, errors } = await openApp();
  await openGraphTab(page);
  expect(await drawn(page)).toEqual(["concepts/gamma.md", "ml", "pages/alpha.md", "pages/beta.md", "pages/lonely.md"]);
  expect(await summary(page)).toBe("Global / 5 nodes / 3 refs");
  expect(await page.getByTestId("wiki-graph-edge").count()).toBe(3);
  expect(await page.getByTestId("wiki-graph-edge-row").count()).toBe(3);
  // The focus is the open page's first block, no node of the whole wiki: the
  // side panel offers the best-connected nodes instead.
  expect(await page.getByTestId("wiki-graph-side").textContent()).toContain("Focus a node to inspect links.");
  expect(await page.getByTestId("wiki-graph-best-node").first().textContent()).toBe("Alpha2");
  // Clicking the open page's node shows its details.
  await node(page, "concepts/gamma.md").click();
  const details = page.getByTestId("wiki-graph-node-details");
  await expect.poll(() => details.textContent()).toContain("1 inbound / 0 outbound");
  expect(await node(page, "concepts/gamma.md").getAttribute("r")).toBe("14");
  expect(errors).toEqual([]);
  await page.close();
});

it("filters by query, kinds and layers", async () => {
  const { page } = await openApp();
  await openGraphTab(page);
  await page.getByTestId("wiki-graph-search").fill("gamma");
  await expect.poll(() => drawn(page)).toEqual(["concepts/gamma.md", "pages/beta.md"]);
  expect(await summary(page)).toBe("Global / 2 nodes / 1 refs");
  await page.getByTestId("wiki-graph-search-clear").click();
  await expect.poll(() => drawn(page)).toHaveLength(5);

  await page.getByTestId("wiki-graph-no-refs").click();
  await expect.poll(() => page.getByTestId("wiki-graph-edge").count()).toBe(0);
  expect(await drawn(page)).toHaveLength(5);
  await page.getByTestId("wiki-graph-kind-tag").click();
  await expect.poll(() => page.getByTestId("wiki-graph-edge-row").allTextContents()).toEqual([
    "pages/alpha.md-- tag --ml#mlFocus",
  ]);
  await page.getByTestId("wiki-graph-all-refs").click();

  await page.getByTestId("wiki-graph-layer-page").click();
  await expect.poll(() => drawn(page)).toEqual(["concepts/gamma.md", "ml"]);
  expect(await page.getByTestId("wiki-graph-edge").count()).toBe(0);
  await page.getByTestId("wiki-graph-all-layers").click();
  await expect.poll(() => drawn(page)).toHaveLength(5);
  await page.close();
});

it("focuses a clicked node and an edge's source block; Page shows the page's blocks", async () => {
  const { page } = await openApp();
  await openGraphTab(page);
  await node(page, "pages/beta.md").click();
  const details = page.getByTestId("wiki-graph-node-details");
  await expect.poll(() => details.textContent()).toContain("1 inbound / 1 outbound");
  expect(await node(page, "pages/beta.md").getAttribute("r")).toBe("14");
  expect(await node(page, "pages/alpha.md").getAttribute("r")).toBe("12");
  expect(await node(page, "pages/lonely.md").getAttribute("r")).toBe("10");

  // An edge row focuses the block that holds the reference, which is not a node here.
  await page.getByTestId("wiki-graph-edge-row").filter({ hasText: "-- tag --" }).locator(".wiki-graph-edge-kind").click();
  await page.getByTestId("wiki-graph-selected-edge").waitFor();
  expect(await page.getByTestId("wiki-graph-side").textContent()).toContain("Focus a node to inspect links.");
  expect(await page.getByTestId("wiki-graph-selected-edge").textContent()).toContain("pages/alpha.md:3");

  // The neighbourhood of the open page holds its blocks. The summary names
  // the page as soon as the mode changes, before the neighbourhood arrives:
  // the drawing is what shows it came.
  await page.getByTestId("wiki-graph-mode-page").click();
  await expect.poll(() => drawn(page)).toContain("b-gamma001");
  expect(await summary(page)).toMatch(/^concepts\/gamma\.md \/ \d+ nodes/);
  await page.close();
});

it("a double-click opens a page, asking first while the open page is dirty", async () => {
  const { page } = await openApp();
  await page.getByTestId("wiki-formatted-editor-panel").getByText("Gamma", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" edited");
  await page.getByTestId("wiki-unsaved-badge").waitFor();
  await openGraphTab(page);

  await node(page, "pages/beta.md").dblclick();
  await page.getByRole("dialog").waitFor();
  expect(await page.getByRole("dialog").textContent()).toContain("Discard unsaved changes to concepts/gamma.md?");
  await page.getByTestId("wiki-dialog-cancel").click();
  // Declined: the Graph tab stays, with the node focused, and the edits stay.
  expect(await page.getByTestId("wiki-graph-panel").isVisible()).toBe(true);
  await expect.poll(() => node(page, "pages/beta.md").getAttribute("r")).toBe("14");
  expect(await page.getByTestId("wiki-unsaved-badge").count()).toBe(1);

  await node(page, "pages/beta.md").dblclick();
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => editorPageId(page), { timeout: SHOWN_WITHIN_MS }).toBe("pages/beta.md");
  expect(await page.getByTestId("wiki-editor-panel").isVisible()).toBe(true);
  expect(await page.getByTestId("wiki-unsaved-badge").count()).toBe(0);
  await page.close();
});

it("opens a block node in the editor through its page", async () => {
  const { page } = await openApp();
  await page.locator('[data-page-id="pages/lonely.md"]').click();
  await expect.poll(() => editorPageId(page), { timeout: SHOWN_WITHIN_MS }).toBe("pages/lonely.md");
  await openGraphTab(page);
  await page.getByTestId("wiki-graph-mode-page").click();
  await expect.poll(() => drawn(page)).toEqual(["b-lonely01", "b-lonely02", "pages/lonely.md"]);
  await node(page, "b-lonely02").click();
  await page.getByTestId("wiki-graph-open-node").click();
  await expect.poll(() => page.getByTestId("wiki-editor-panel").isVisible()).toBe(true);
  expect(await editorPageId(page)).toBe("pages/lonely.md");
  await expect
    .poll(() => page.getByTestId("wiki-editor-toolbar").textContent())
    .toContain("Selected block: b-lonely02");
  await page.close();
});

// Last: it leaves a stored zoom and pan behind until it resets them.
it("keeps zoom and pan across a reload", async () => {
  const { page } = await openApp();
  await openGraphTab(page);
  await page.getByTestId("wiki-graph-zoom-in").click();
  await page.getByTestId("wiki-graph-zoom-in").click();
  await page.getByTestId("wiki-graph-pan-right").click();
  await page.getByTestId("wiki-graph-pan-up").click();
  const box = await page.getByTestId("wiki-graph-drawing").getAttribute("viewBox");
  expect(await page.getByTestId("wiki-graph-zoom-reset").textContent()).toBe("130%");

  await page.reload();
  await expect.poll(() => editorPageId(page), { timeout: SHOWN_WITHIN_MS }).toBe("concepts/gamma.md");
  await openGraphTab(page);
  expect(await page.getByTestId("wiki-graph-zoom-reset").textContent()).toBe("130%");
  expect(await page.getByTestId("wiki-graph-drawing").getAttribute("viewBox")).toBe(box);

  await page.getByTestId("wiki-graph-zoom-reset").click();
  expect(await page.getByTestId("wiki-graph-drawing").getAttribute("viewBox")).toBe("0 0 920 520");
  await page.close();
});
