// The AI Organize panel against the real `diduraziv serve` with no language
// model configured, so plans come from the built-in local fallback: ingest
// of a file picked through the dialog stand-in, Apply, Cancel, a failed
// apply and its Resume, and the quiet end of a cancelled picker or prompt.
import { existsSync, mkdtempSync, readdirSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, beforeEach, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { queueDialogAnswer } from "./serve";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { SHOWN_WITHIN_MS } from "./time";
import { pageSettled } from "./browser";


let wiki: ServedWiki | undefined;
let outside: string;

beforeEach(() => {
  outside = mkdtempSync(path.join(tmpdir(), "diduraziv-ingest-"));
});

afterEach(async () => {
  await wiki?.close();
  wiki = undefined;
  rmSync(outside, { recursive: true, force: true });
});

async function open(pages: Record<string, string>): Promise<Page> {
  wiki = await serveWiki(pages);
  const page = await wiki.browser.context.newPage();
  await page.goto(wiki.server.url);
  await page.getByTestId("wiki-workflows-panel").waitFor({ timeout: SHOWN_WITHIN_MS });
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  return page;
}

const status = (page: Page) => page.getByTestId("wiki-workflow-status").getAttribute("data-status");
const notice = (page: Page) => page.getByTestId("wiki-notice-message").textContent();
const error = (page: Page) => page.getByTestId("wiki-error-message").textContent();

async function waitForStatus(page: Page, wanted: string) {
  await expect.poll(() => status(page), { timeout: SHOWN_WITHIN_MS }).toBe(wanted);
}

/** Picks `file` for an ingest and confirms the instructions prompt with `instructions`. */
async function ingest(page: Page, file: string, instructions = "") {
  await queueDialogAnswer(page, [file]);
  await page.getByTestId("wiki-workflow-ingest-button").click();
  const input = page.getByTestId("wiki-dialog-input");
  await input.waitFor({ timeout: SHOWN_WITHIN_MS });
  await input.fill(instructions);
  await page.getByTestId("wiki-dialog-confirm").click();
  await waitForStatus(page, "awaiting_confirmation");
}

function sourceFile(name: string, text: string): string {
  const file = path.join(outside, name);
  writeFileSync(file, text);
  return file;
}

const filesUnder = (folder: string) =>
  existsSync(path.join(wiki!.root, folder)) ? readdirSync(path.join(wiki!.root, folder)).sort() : [];

it("ingests a picked file into a plan, applies it and lists the new pages", async () => {
  const page = await open({ "pages/home.md": "# Home ^b-aaaaaaaa\n" });
  expect(await page.getByTestId("wiki-workflows-panel").textContent()).toContain("No workflow tasks yet.");
  const file = sourceFile("solar-notes.md", "# Solar notes\n\nPhotovoltaic cells turn sunlight into current.\n");

  await ingest(page, file, "   ");
  expect(await notice(page)).toBe("Workflow plan created.");
  const select = page.getByTestId("wiki-workflow-select");
  expect(await select.locator("option").allTextContents()).toEqual(["Ingest Solar notes"]);
  const operations = page.getByTestId("wiki-workflow-operation");
  const planned = await operations.count();
  expect(planned).toBeGreaterThan(0);
  expect(await page.getByTestId("wiki-workflow-progress").textContent()).toBe(`0/${planned}`);
  expect(await page.getByTestId("wiki-workflow-operation-status").allTextContents()).toEqual(Array(planned).fill("pending"));
  // The write steps name their page and their source document.
  const details = await page.getByTestId("wiki-workflow-operation-details").allTextContents();
  expect(details.some((text) => text.includes("source_doc"))).toBe(true);
  expect(await page.getByTestId("wiki-workflow-events").textContent()).toContain("Ingest workflow created.");
  expect(await page.getByTestId("wiki-workflow-resume-button").isDisabled()).toBe(true);

  await page.getByTestId("wiki-workflow-apply-button").click();
  await waitForStatus(page, "completed");
  expect(await notice(page)).toBe("Workflow applied and verified.");
  expect(await page.getByTestId("wiki-workflow-progress").textContent()).toMatch(/^\d+\/\d+$/);
  expect(await page.getByTestId("wiki-workflow-apply-button").isDisabled()).toBe(true);
  expect(await page.getByTestId("wiki-workflow-cancel-button").isDisabled()).toBe(true);
  // New source and concept pages are on disk and in the page tree.
  const made = [...filesUnder("sources").map((f) => "sources/" + f), ...filesUnder("concepts").map((f) => "concepts/" + f)];
  expect(made.filter((f) => f.startsWith("sources/")).length).toBeGreaterThan(0);
  expect(made.filter((f) => f.startsWith("concepts/")).length).toBeGreaterThan(0);
  for (const group of ["source", "concept"]) {
    const listed = page.getByTestId(`wiki-page-group-${group}`).locator(".wiki-tree-page, .wiki-tree-dir");
    await expect.poll(() => listed.count(), { timeout: SHOWN_WITHIN_MS }).toBeGreaterThan(0);
  }
});

it("cancels a planned ingest, after which neither Apply nor Cancel is offered", async () => {
  const page = await open({ "pages/home.md": "# Home ^b-aaaaaaaa\n" });
  await ingest(page, sourceFile("wind.md", "# Wind\n\nTurbines turn wind into power.\n"));

  await page.getByTestId("wiki-workflow-cancel-button").click();
  await waitForStatus(page, "cancelled");
  expect(await notice(page)).toBe("Workflow cancelled.");
  for (const button of ["apply", "cancel", "resume"]) {
    expect(await page.getByTestId(`wiki-workflow-${button}-button`).isDisabled()).toBe(true);
  }
  expect(await page.getByTestId("wiki-workflow-events").textContent()).toContain("Workflow cancelled.");
  expect(filesUnder("concepts")).toEqual([]);
});

it("plans maintenance, reports a failed apply with the step's error, and a resume that still fails", async () => {
  const loose = "Loose text without an anchor\n";
  const page = await open({ "pages/home.md": "# Home ^b-aaaaaaaa\n", "pages/loose.md": loose });
  await page.getByTestId("wiki-workflow-maintenance-button").click();
  await page.getByTestId("wiki-dialog-input").waitFor({ timeout: SHOWN_WITHIN_MS });
  await page.getByTestId("wiki-dialog-confirm").click();
  await waitForStatus(page, "awaiting_confirmation");
  expect(await notice(page)).toBe("Workflow plan created.");
  const titles = await page.getByTestId("wiki-workflow-operations").textContent();
  expect(titles).toContain("Assign anchors in pages/loose.md");

  // The page goes away behind the back end's back: its step fails on Apply.
  unlinkSync(path.join(wiki!.root, "pages/loose.md"));
  await page.getByTestId("wiki-workflow-apply-button").click();
  await expect.poll(() => status(page), { timeout: SHOWN_WITHIN_MS }).toMatch(/^(failed|partial)$/);
  const ended = await status(page);
  // No success notice for a task that did not complete.
  expect(await page.getByTestId("wiki-notice-banner").count()).toBe(0);
  const message = (await error(page)) ?? "";
  expect(message).toMatch(new RegExp(`^Workflow ended as ${ended}: Assign anchors in pages/loose\\.md: .+`));
  expect(await page.getByTestId("wiki-workflow-resume-button").isDisabled()).toBe(false);

  // Resume runs what is still pending; the failed step stays failed, so
  // the task does not complete and no "resumed" notice claims otherwise.
  writeFileSync(path.join(wiki!.root, "pages/loose.md"), loose);
  await page.getByTestId("wiki-error-banner").getByRole("button").click();
  await page.getByTestId("wiki-workflow-resume-button").click();
  await page.getByTestId("wiki-error-message").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await error(page)).toBe(message);
  expect(await status(page)).toBe(ended);
  expect(await page.getByTestId("wiki-notice-banner").count()).toBe(0);
});

it("ends quietly when the file picker or the instructions prompt is cancelled", async () => {
  const page = await open({ "pages/home.md": "# Home ^b-aaaaaaaa\n" });
  await queueDialogAnswer(page, null);
  const picked = page.waitForResponse((response) => response.url().endsWith(encodeURIComponent("plugin:dialog|open")));
  await page.getByTestId("wiki-workflow-ingest-button").click();
  // No prompt follows a cancelled picker, once its answer is in and drawn.
  await picked;
  await pageSettled(page);
  expect(await page.getByTestId("wiki-dialog").count()).toBe(0);

  await queueDialogAnswer(page, [sourceFile("x.md", "# X\n")]);
  await page.getByTestId("wiki-workflow-ingest-button").click();
  await page.getByTestId("wiki-dialog-cancel").click();
  await page.getByTestId("wiki-workflow-maintenance-button").click();
  await page.getByTestId("wiki-dialog-input").press("Escape");

  expect(await page.getByTestId("wiki-dialog").count()).toBe(0);
  expect(await page.getByTestId("wiki-error-banner").count()).toBe(0);
  expect(await page.getByTestId("wiki-workflows-panel").textContent()).toContain("No workflow tasks yet.");
  expect(filesUnder("raw")).toEqual([]);
});

it("asks before Apply drops unsaved edits, and keeps them when told to", async () => {
  const page = await open({ "pages/home.md": "# Home ^b-aaaaaaaa\n" });
  await ingest(page, sourceFile("tide.md", "# Tide\n\nTides move water.\n"));
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").click();
  await page.keyboard.type(" edited");
  await page.getByTestId("wiki-unsaved-badge").waitFor({ timeout: SHOWN_WITHIN_MS });

  await page.getByTestId("wiki-workflow-apply-button").click();
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(await status(page)).toBe("awaiting_confirmation");
  expect(filesUnder("concepts")).toEqual([]);
});
