// With no answer scripted for `diduraziv serve`'s file dialog, Add image,
// Import file and Ingest pick through the browser's own file input: the
// image goes as bytes, the import and the ingest read an upload that is
// gone once they are done. At the window's default size each result is
// where the user looks for it, and the flow leaves a screenshot of each.
import { readdirSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { box, boxOf, DEFAULT_WINDOW, screenshot, type Box } from "./layoutBoxes";
import { SHOWN_WITHIN_MS } from "./time";
import { wikiPerTest } from "./wikiFixture";

const wikis = wikiPerTest();

// A 1x1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

/**
 * Clicks `button` and answers the browser's file chooser with one file.
 * The chooser must be caught as it opens: headless Chromium cancels one
 * that nobody handles at once, and the page drops its file input within a
 * millisecond, before a wait for the input could see it.
 */
async function pickInBrowser(page: Page, button: string, name: string, mimeType: string, buffer: Buffer) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByTestId(button).click()]);
  expect(chooser.isMultiple()).toBe(false);
  await chooser.setFiles({ name, mimeType, buffer });
}

const openPageId = (page: Page) => page.getByTestId("wiki-editor-page-id").textContent();

/** `inner` has a size and lies wholly inside `outer` and the window. */
function shownWithin(inner: Box, outer: Box) {
  expect(inner.width).toBeGreaterThan(0);
  expect(inner.height).toBeGreaterThan(0);
  expect(inner.left).toBeGreaterThanOrEqual(outer.left);
  expect(inner.right).toBeLessThanOrEqual(outer.right);
  expect(inner.top).toBeGreaterThanOrEqual(outer.top);
  expect(inner.bottom).toBeLessThanOrEqual(Math.min(outer.bottom, DEFAULT_WINDOW.height));
}

const EDITOR = '[data-testid="wiki-formatted-editor-panel"]';

it("adds an image, imports a file and starts an ingest through the browser's file input", async () => {
  const { root, page, errors, file } = await wikis.open({ "pages/t.md": "# Title ^b-aaaaaaaa\n" });
  await page.setViewportSize(DEFAULT_WINDOW);
  await page.locator(EDITOR).locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  const uploads = path.join(root, ".index", "uploads");

  await pickInBrowser(page, "wiki-toolbar-image", "picked.png", "image/png", PNG);
  const image = page.locator(EDITOR).locator(".wiki-image-block img");
  await image.waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await image.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
  await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1);
  // The image sits in the editor below the title it was added after.
  const title = await box(page, `${EDITOR} h1`);
  const shown = await box(page, `${EDITOR} .wiki-image-block img`);
  shownWithin(shown, await box(page, EDITOR));
  expect(shown.top).toBeGreaterThanOrEqual(title.bottom);
  await screenshot(page, "browser-pick-image.png");
  expect(readdirSync(path.join(root, "pages/t.assets"))).toEqual(["picked.png"]);
  await page.getByTestId("wiki-save-button").click();
  await expect.poll(() => file("pages/t.md")).toContain("picked.png");
  // The file is written before the save is done: until the page is read
  // back it still counts as unsaved, and an import would first ask to
  // discard it.
  await expect.poll(() => page.getByTestId("wiki-save-button").isEnabled()).toBe(true);
  expect(await page.getByTestId("wiki-save-state").textContent()).toBe("Saved");

  const notes = Buffer.from("# Field notes\n\nfrom a browser\n");
  await pickInBrowser(page, "wiki-import-file-button", "field notes.md", "text/markdown", notes);
  await expect.poll(() => openPageId(page)).not.toBe("pages/t.md");
  const imported = (await openPageId(page))!;
  expect(imported).toMatch(/field[ _-]notes/i);
  expect(file(imported)).toContain("from a browser");
  expect(readdirSync(uploads)).toEqual([]);
  // The imported page is the one open in the editor, its text in view.
  const importedText = page.locator(EDITOR).getByText("from a browser");
  await importedText.waitFor({ timeout: SHOWN_WITHIN_MS });
  shownWithin(await boxOf(importedText), await box(page, EDITOR));
  await screenshot(page, "browser-import-file.png");

  const solar = Buffer.from("# Solar notes\n\nCells turn light into current.\n");
  await pickInBrowser(page, "wiki-workflow-ingest-button", "solar.md", "text/markdown", solar);
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => page.getByTestId("wiki-workflow-status").getAttribute("data-status")).toBe("awaiting_confirmation");
  const tasks = page.getByTestId("wiki-workflow-select").locator("option");
  expect(await tasks.allTextContents()).toEqual(["Ingest Solar notes"]);
  expect(readdirSync(uploads)).toEqual([]);
  // The task shows in the sidebar, inside the window.
  shownWithin(await box(page, '[data-testid="wiki-workflow-status"]'), await box(page, '[data-testid="wiki-sidebar"]'));
  await screenshot(page, "browser-ingest.png");

  expect(await page.getByTestId("wiki-error-message").count()).toBe(0);
  expect(errors).toEqual([]);
});
