// With no answer scripted for `diduraziv serve`'s file dialog, Add image,
// Import file and Ingest pick through the browser's own file input: the
// image goes as bytes, the import and the ingest read an upload that is
// gone once they are done.
import { readdirSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { SHOWN_WITHIN_MS } from "./time";
import { wikiPerTest } from "./wikiFixture";

const wikis = wikiPerTest();

// A 1x1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

/**
 * Clicks `button` and gives the browser's file input one file. The input is
 * filled where it waits rather than through the chooser: on a loaded machine
 * the click's user activation may lapse before the back end's answer comes,
 * and the browser then shows no chooser to answer.
 */
async function pickInBrowser(page: Page, button: string, name: string, mimeType: string, buffer: Buffer) {
  await page.getByTestId(button).click();
  const input = page.locator('body > input[type="file"]');
  await input.waitFor({ state: "attached", timeout: SHOWN_WITHIN_MS });
  expect(await input.evaluate((element: HTMLInputElement) => element.multiple)).toBe(false);
  await input.setInputFiles({ name, mimeType, buffer });
}

const openPageId = (page: Page) => page.getByTestId("wiki-editor-page-id").textContent();

it("adds an image, imports a file and starts an ingest through the browser's file input", async () => {
  const { root, page, errors, file } = await wikis.open({ "pages/t.md": "# Title ^b-aaaaaaaa\n" });
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  const uploads = path.join(root, ".index", "uploads");

  await pickInBrowser(page, "wiki-toolbar-image", "picked.png", "image/png", PNG);
  const image = page.getByTestId("wiki-formatted-editor-panel").locator(".wiki-image-block img");
  await image.waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await image.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
  await expect
    .poll(() => image.evaluate((img: HTMLImageElement) => img.naturalWidth), { timeout: SHOWN_WITHIN_MS })
    .toBe(1);
  const box = await image.boundingBox();
  expect(box!.width).toBeGreaterThan(0);
  expect(box!.height).toBeGreaterThan(0);
  expect(readdirSync(path.join(root, "pages/t.assets"))).toEqual(["picked.png"]);
  await page.getByTestId("wiki-save-button").click();
  await expect.poll(() => file("pages/t.md"), { timeout: SHOWN_WITHIN_MS }).toContain("picked.png");

  const notes = Buffer.from("# Field notes\n\nfrom a browser\n");
  await pickInBrowser(page, "wiki-import-file-button", "field notes.md", "text/markdown", notes);
  await expect.poll(() => openPageId(page), { timeout: SHOWN_WITHIN_MS }).not.toBe("pages/t.md");
  const imported = (await openPageId(page))!;
  expect(imported).toMatch(/field[ _-]notes/i);
  expect(file(imported)).toContain("from a browser");
  expect(readdirSync(uploads)).toEqual([]);

  const solar = Buffer.from("# Solar notes\n\nCells turn light into current.\n");
  await pickInBrowser(page, "wiki-workflow-ingest-button", "solar.md", "text/markdown", solar);
  const input = page.getByTestId("wiki-dialog-input");
  await input.waitFor({ timeout: SHOWN_WITHIN_MS });
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect
    .poll(() => page.getByTestId("wiki-workflow-status").getAttribute("data-status"), { timeout: SHOWN_WITHIN_MS })
    .toBe("awaiting_confirmation");
  const tasks = page.getByTestId("wiki-workflow-select").locator("option");
  expect(await tasks.allTextContents()).toEqual(["Ingest Solar notes"]);
  expect(readdirSync(uploads)).toEqual([]);

  expect(await page.getByTestId("wiki-error-message").count()).toBe(0);
  expect(errors).toEqual([]);
});
