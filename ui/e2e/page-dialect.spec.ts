// Pages in the dialect the engine writes, opened, edited and saved in
// Debian's chromium against `diduraziv serve`: anchor lines under blocks,
// blocks holding only an anchor, a page the editor cannot show, and lists in
// the read view. Every test serves a small wiki of its own.
import { rmSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { SHOWN_WITHIN_MS } from "./time";
import { wikiPerTest, type OpenedWiki } from "./wikiFixture";

const ANCHOR = /\^(b-[A-Za-z0-9]{8})/g;

const wikis = wikiPerTest();
let wiki: OpenedWiki | undefined;

const file = (id: string) => wiki!.file(id);
const anchorsIn = (text: string) => [...text.matchAll(ANCHOR)].map((found) => found[1]);

async function openApp(pages: Record<string, string>): Promise<{ page: Page; errors: string[] }> {
  wiki = await wikis.open(pages);
  await wiki.page.getByTestId("wiki-editor-page-id").waitFor({ timeout: SHOWN_WITHIN_MS });
  return wiki;
}

const pageId = (page: Page) => page.getByTestId("wiki-editor-page-id").textContent();
const errorBanner = (page: Page) => page.getByTestId("wiki-error-message");

/**
 * Opens a page from the tree and waits until its editor shows. The editor on
 * screen before goes first: the open page opened again, read back anew, gets
 * an editor of its own, and until then the old one still matches.
 */
async function openPage(page: Page, id: string) {
  const shown = page.locator(".bn-editor");
  const before = (await shown.count()) > 0 ? await shown.elementHandle() : null;
  await page.locator(`[data-page-id="${id}"]`).click();
  await expect.poll(() => pageId(page), { timeout: SHOWN_WITHIN_MS }).toBe(id);
  if (before) {
    await expect.poll(() => before.evaluate((node) => node.isConnected), { timeout: SHOWN_WITHIN_MS }).toBe(false);
  }
  await shown.waitFor({ timeout: SHOWN_WITHIN_MS });
}

/** Saves and waits until the page has been written, anchored and read back clean. */
async function save(page: Page, id: string, before: string) {
  await page.getByTestId("wiki-save-button").click();
  await expect.poll(() => file(id) !== before, { timeout: SHOWN_WITHIN_MS }).toBe(true);
  await expect.poll(() => page.getByTestId("wiki-save-state").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe("Saved");
}

// Blocks that have no line of text to carry their anchor, none anchored yet.
const unanchoredBlocks =
  "| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nconst x = 1;\n```\n\n$$\nx^2\n$$\n\n![pic](img/p.png)\n";

it("a new daily note's bullet keeps its id and holds only what is typed into it", async () => {
  const { page, errors } = await openApp({ "pages/home.md": "# Home ^b-home0001\n" });
  await page.getByTestId("wiki-daily-note-button").click();
  await expect.poll(() => pageId(page), { timeout: SHOWN_WITHIN_MS }).toMatch(/^daily\/\d{4}-\d{2}-\d{2}\.md$/);
  const id = (await pageId(page))!;
  const bullet = /^- \^(b-[A-Za-z0-9]{8})$/m.exec(file(id));
  expect(bullet, file(id)).not.toBeNull();
  const blockId = bullet![1];
  const item = page.locator(`.bn-block-outer[data-id="${blockId}"] .bn-inline-content`).first();
  await item.waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await item.textContent()).toBe("");
  await item.click();
  await page.keyboard.type("hello");
  const before = file(id);
  await save(page, id, before);
  expect(file(id)).toContain(`- hello ^${blockId}\n`);
  expect(anchorsIn(file(id)).filter((anchor) => anchor === blockId)).toHaveLength(1);
  expect(await errorBanner(page).count()).toBe(0);
  expect(errors).toEqual([]);
});

it("a page whose table, code, formula and image get anchor lines saves and reopens whole", async () => {
  const id = "pages/blocks.md";
  const { page, errors } = await openApp({ [id]: `# Blocks ^b-title001\n\nintro ^b-intro001\n\n${unanchoredBlocks}` });
  await page.locator(".bn-editor").getByText("intro", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" word");
  await save(page, id, file(id));
  const saved = file(id);
  // Every block once, with one anchor each: the engine put the anchors under the four blocks.
  expect(saved.startsWith("# Blocks ^b-title001\n\nintro word ^b-intro001\n\n")).toBe(true);
  expect(anchorsIn(saved)).toHaveLength(6);
  expect(new Set(anchorsIn(saved)).size).toBe(6);
  for (const part of ["| 1 | 2 |\n^b-", "```\n^b-", "$$\n^b-", "![pic](img/p.png)\n^b-"]) {
    expect(saved.split(part), part).toHaveLength(2);
  }

  await openPage(page, id);
  const rows = page.locator('.bn-editor [data-content-type="table"] tr');
  await expect.poll(() => rows.count(), { timeout: SHOWN_WITHIN_MS }).toBe(2);
  expect(await errorBanner(page).count()).toBe(0);
  expect(errors).toEqual([]);
});

it("a save after typing elsewhere writes the anchored blocks and their anchor lines as they were", async () => {
  const id = "pages/anchored.md";
  const anchored =
    "| a | b |\n|---|---|\n| 1 | 2 |\n^b-table001\n\n```js\nconst x = 1;\n```\n^b-code0001\n\n" +
    "$$\nx^2\n$$\n^b-math0001\n\n![pic](img/p.png)\n^b-image001\n\n- ^b-empty001\n\nintro ^b-intro001\n";
  const { page, errors } = await openApp({ [id]: anchored });
  await page.locator(".bn-editor").getByText("intro", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" word");
  await save(page, id, anchored);
  // Every untouched block byte for byte, the table's own spacing too.
  expect(file(id)).toBe(anchored.replace("intro ^", "intro word ^"));
  expect(errors).toEqual([]);
});

it("after Fix anchors every page of the wiki opens without a page error", async () => {
  const pages = {
    "pages/one.md": `# One\n\n${unanchoredBlocks}`,
    "pages/two.md": `${unanchoredBlocks}\n- \n\ntext after\n`,
    "pages/three.md": "    indented code\n\n| x | y |\n| --- | --- |\n| 3 | 4 |\n",
  };
  const { page, errors } = await openApp(pages);
  const unanchored = () =>
    page.getByTestId("wiki-health-tile-unanchored").getByTestId("wiki-health-tile-count").textContent();
  await expect.poll(unanchored, { timeout: SHOWN_WITHIN_MS }).toBe("3");
  await page.getByTestId("wiki-health-fix-anchors-button").click();
  await expect.poll(unanchored, { timeout: SHOWN_WITHIN_MS }).toBe("0");
  for (const id of Object.keys(pages).sort()) {
    await openPage(page, id);
    expect(await errorBanner(page).count(), id).toBe(0);
    expect(await page.getByTestId("wiki-editor-fallback").count(), id).toBe(0);
    // The anchor lines are the blocks' anchors: no table grew a row.
    for (const table of await page.locator('.bn-editor [data-content-type="table"]').all()) {
      expect(await table.locator("tr").count(), id).toBe(2);
    }
  }
  expect(errors).toEqual([]);
});

it("a page that cannot be opened is named in the banner while the other pages still open", async () => {
  const { page, errors } = await openApp({
    "pages/a.md": "# Fine ^b-fine0001\n",
    "pages/gone.md": "# Gone ^b-gone0001\n",
  });
  await expect.poll(() => pageId(page), { timeout: SHOWN_WITHIN_MS }).toBe("pages/a.md");
  await page.locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  // Taken away behind the app's back: the tree still lists it.
  rmSync(path.join(wiki!.root, "pages/gone.md"));
  await page.locator('[data-page-id="pages/gone.md"]').click();
  await expect.poll(() => errorBanner(page).textContent(), { timeout: SHOWN_WITHIN_MS }).toContain("pages/gone.md");
  // The open page stays open and editable.
  expect(await pageId(page)).toBe("pages/a.md");
  expect(await page.locator(".bn-editor").count()).toBe(1);
  await page.getByTestId("wiki-search-input").fill("Fine");
  await page.keyboard.press("Enter");
  await page.getByTestId("wiki-search-page-result").first().click();
  await expect.poll(() => page.locator(".bn-editor").getByText("Fine").count(), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  expect(errors).toEqual([]);
});

it("the read view shows list markers and nesting", async () => {
  const { page, errors } = await openApp({
    "pages/lists.md": "- top ^b-top00001\n  - nested ^b-nest0001\n\n1. first ^b-first001\n2. second ^b-secnd001\n",
  });
  await page.getByTestId("wiki-view-tab-read").click();
  const panel = page.getByTestId("wiki-read-panel");
  await panel.locator("li").first().waitFor({ timeout: SHOWN_WITHIN_MS });
  const looks = await panel.evaluate((element) =>
    [...element.querySelectorAll("li")].map((li) => ({
      marker: getComputedStyle(li).listStyleType,
      left: li.getBoundingClientRect().left,
    })),
  );
  expect(looks.map((look) => look.marker)).toEqual(["disc", "circle", "decimal", "decimal"]);
  expect(looks[1].left).toBeGreaterThan(looks[0].left);
  expect(looks[0].left).toBeGreaterThan((await panel.boundingBox())!.x);
  expect(errors).toEqual([]);
});

it("pages nested 20,000 levels deep open as their text under a banner, and the app goes on", async () => {
  const deep: Record<string, string> = {
    "pages/a.md": "# Fine ^b-fine0001\n",
    "pages/deep-list.md": `# Deep list\n\n${"- ".repeat(20000)}d\n`,
    "pages/deep-quotes.md": `# Deep quotes\n\n${">".repeat(20000)} q\n`,
  };
  // The engine refuses the list's outline; the quotes are too deep for the editor's own reading.
  const causes: Record<string, string> = {
    "pages/deep-list.md": "other: page nested deeper than 1000 levels",
    "pages/deep-quotes.md": "RangeError: Maximum call stack size exceeded",
  };
  const { page, errors } = await openApp(deep);
  for (const [id, cause] of Object.entries(causes)) {
    await page.locator(`[data-page-id="${id}"]`).click();
    await expect.poll(() => pageId(page), { timeout: SHOWN_WITHIN_MS }).toBe(id);
    await expect
      .poll(() => errorBanner(page).textContent(), { timeout: SHOWN_WITHIN_MS })
      .toBe(`The editor cannot show ${id}: ${cause}`);
    expect(await page.getByTestId("wiki-editor-fallback").locator("pre").textContent(), id).toBe(deep[id]);
    expect(await page.locator(".bn-editor").count(), id).toBe(0);
    // The read view shows it too, and the page stays responsive.
    await page.getByTestId("wiki-view-tab-read").click();
    await expect.poll(() => page.getByTestId("wiki-read-panel").textContent(), { timeout: SHOWN_WITHIN_MS }).toContain(
      "Deep",
    );
    await page.getByTestId("wiki-view-tab-editor").click();
  }
  await openPage(page, "pages/a.md");
  await expect.poll(() => page.locator(".bn-editor").getByText("Fine").count(), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  expect(errors).toEqual([]);
});
