import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { testBrowser } from "./browser";
import { startServe, type Server } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";

// One page titled by its front matter, one by its first heading, in a
// folder; both under pages/, so the tree lists them in its Pages group.
const pages = [
  { id: "pages/alpha.md", title: "Alpha page", text: "---\ntitle: Alpha page\n---\nFirst line.\n" },
  { id: "pages/notes/beta.md", title: "Beta notes", text: "# Beta notes\n\nSecond page.\n" },
];

let root = "";
let server: Server | undefined;

beforeAll(async () => {
  root = realpathSync(mkdtempSync(path.join(tmpdir(), "diduraziv-wiki-")));
  for (const page of pages) {
    const file = path.join(root, page.id);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, page.text);
  }
  server = await startServe(root);
});

afterAll(async () => {
  await server?.stop();
  if (root !== "") rmSync(root, { recursive: true, force: true });
});

it("shows the wiki root and both pages of the served wiki, and opens the first page", async () => {
  const page = await testBrowser.context.newPage();
  const pageErrors: string[] = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));

  await page.goto(server!.url);

  await expect
    .poll(() => page.getByTestId("wiki-root").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe(root);
  // The lowest id opens at start; a folder opens on a click.
  await expect
    .poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe("pages/alpha.md");
  await page.locator('[data-dir="pages/notes"]').click({ timeout: SHOWN_WITHIN_MS });
  for (const { id, title } of pages) {
    const item = page.locator(`[data-page-id="${id}"]`);
    await item.waitFor({ timeout: SHOWN_WITHIN_MS });
    expect(await item.textContent()).toContain(title);
  }
  expect(await page.getByRole("alert").count()).toBe(0);
  expect(pageErrors).toEqual([]);
});
