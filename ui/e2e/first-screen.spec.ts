import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchChromium, type Browser } from "./browser";
import { startServe, whyServeUnavailable, type Server } from "./serve";

// One page titled by its front matter, one by its first heading, in a folder.
const pages = [
  { id: "alpha.md", title: "Alpha page", text: "---\ntitle: Alpha page\n---\nFirst line.\n" },
  { id: "notes/beta.md", title: "Beta notes", text: "# Beta notes\n\nSecond page.\n" },
];

let root = "";
let server: Server | undefined;
let browser: Browser | undefined;
let skipReason: string | null = null;

// Long enough for a first index of two pages, short enough to fail fast.
const SHOWN_WITHIN_MS = 10_000;

beforeAll(async () => {
  skipReason = whyServeUnavailable();
  if (skipReason !== null) return;

  root = realpathSync(mkdtempSync(path.join(tmpdir(), "diduraziv-wiki-")));
  for (const page of pages) {
    const file = path.join(root, page.id);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, page.text);
  }
  try {
    server = await startServe(root);
  } catch (why) {
    skipReason = String(why);
    return;
  }
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (root !== "") rmSync(root, { recursive: true, force: true });
});

it("shows the wiki root and both pages of the served wiki", async (context) => {
  if (skipReason !== null) {
    // Once `serve` is part of the build, the make target sets this so that a
    // server that cannot start fails the run instead of hiding in a skip.
    if (process.env.DIDURAZIV_E2E_REQUIRED === "1") throw new Error(skipReason);
    console.warn(`first-screen e2e skipped: ${skipReason}`);
    context.skip(skipReason);
  }
  const page = await browser!.context.newPage();
  const pageErrors: string[] = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));

  await page.goto(server!.url);

  await expect
    .poll(() => page.getByTestId("wiki-root").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe(root);
  for (const { id, title } of pages) {
    const item = page.locator(`[data-page-id="${id}"]`);
    await item.waitFor({ timeout: SHOWN_WITHIN_MS });
    expect(await item.textContent()).toContain(title);
  }
  expect(await page.getByRole("alert").count()).toBe(0);
  expect(pageErrors).toEqual([]);
});
