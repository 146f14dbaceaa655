// The editor's attachment tools against the real `diduraziv serve`: the
// file dialog's stand-in, pasted and dropped image bytes, renaming and
// deleting files. Disk is checked directly.
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { queueDialogAnswer } from "./serve";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { SHOWN_WITHIN_MS } from "./time";
import { openWatchedPage } from "./browser";

// A 1x1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

let wiki: ServedWiki | undefined;

afterEach(async () => {
  await wiki?.close();
  wiki = undefined;
});

/** A wiki of one page `pages/t.md` with the given files in its assets folder. */
async function open(text: string, files: Record<string, Buffer | string> = {}): Promise<{ page: Page; errors: string[] }> {
  const pages: Record<string, string> = { "pages/t.md": text };
  for (const [name, bytes] of Object.entries(files)) pages[`pages/t.assets/${name}`] = bytes as string;
  wiki = await serveWiki(pages);
  const { page, errors } = await openWatchedPage();
  await page.goto(wiki.server.url);
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  return { page, errors };
}

const assets = () => readdirSync(path.join(wiki!.root, "pages/t.assets")).sort();
const row = (page: Page, name: string) => page.locator(`[data-testid="wiki-attachment-row"][data-path="t.assets/${name}"]`);

async function confirmDialog(page: Page): Promise<string> {
  const dialog = page.getByTestId("wiki-dialog-confirm");
  await dialog.waitFor({ timeout: SHOWN_WITHIN_MS });
  const message = (await page.locator('[role="dialog"], .wiki-dialog').first().textContent()) ?? "";
  await dialog.click();
  return message;
}

it("attaches an image through the file dialog and keeps it while the unsaved text uses it", async () => {
  const outside = mkdtempSync(path.join(tmpdir(), "diduraziv-pick-"));
  try {
    const picked = path.join(outside, "picked.png");
    writeFileSync(picked, PNG);
    const { page, errors } = await open("# Title ^b-aaaaaaaa\n");
    await queueDialogAnswer(page, [picked]);
    await page.getByTestId("wiki-toolbar-image").click();

    await row(page, "picked.png").waitFor({ timeout: SHOWN_WITHIN_MS });
    expect(readFileSync(path.join(wiki!.root, "pages/t.assets/picked.png"))).toEqual(PNG);
    const image = page.getByTestId("wiki-formatted-editor-panel").locator(".wiki-image-block img");
    expect(await image.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    // Not saved yet, but the editor refers to it: it is in use and cannot be deleted.
    expect(await row(page, "picked.png").getAttribute("data-referenced")).toBe("true");
    expect(await row(page, "picked.png").getByTestId("wiki-attachment-delete").isDisabled()).toBe(true);
    expect(await page.getByTestId("wiki-attachments-delete-unused").count()).toBe(0);
    expect(errors).toEqual([]);
  } finally {
    rmSync(outside, { recursive: true, force: true });
  }
});

it.each([
  ["paste", "image.png"],
  ["drop", "dropped.png"],
])("attaches image bytes from a %s", async (kind, storedName) => {
  const { page, errors } = await open("Some text ^b-aaaaaaaa\n");
  await page.evaluate(
    ({ kind, bytes }) => {
      const transfer = new DataTransfer();
      const name = kind === "paste" ? "" : "dropped.png";
      transfer.items.add(new File([new Uint8Array(bytes)], name, { type: "image/png" }));
      const target = document.querySelector('[data-testid="wiki-formatted-editor-panel"] .bn-editor')!;
      const event =
        kind === "paste"
          ? new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true })
          : new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true });
      target.dispatchEvent(event);
    },
    { kind, bytes: [...PNG] },
  );
  await row(page, storedName).waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(readFileSync(path.join(wiki!.root, "pages/t.assets", storedName))).toEqual(PNG);
  const image = page.getByTestId("wiki-formatted-editor-panel").locator(".wiki-image-block img");
  await image.waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await page.locator(".wiki-image-caption").inputValue()).toBe(storedName.replace(/\.png$/, ""));
  expect(errors).toEqual([]);
});

it("renames an attachment and the page's reference to it", async () => {
  const { page } = await open("![old](t.assets/old.png) ^b-aaaaaaaa\n", { "old.png": PNG });
  await row(page, "old.png").getByTestId("wiki-attachment-rename").click();
  const input = page.getByTestId("wiki-dialog-input");
  await input.fill("new.png");
  await page.getByTestId("wiki-dialog-confirm").click();

  await row(page, "new.png").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(assets()).toEqual(["new.png"]);
  expect(readFileSync(path.join(wiki!.root, "pages/t.md"), "utf8")).toContain("t.assets/new.png");
  await expect
    .poll(() => page.getByText("Renamed attachment to new.png. Updated references in this page only.").count())
    .toBe(1);
});

it("deletes one unused attachment, then all unused ones except those the unsaved text refers to", async () => {
  // No name below is a part of another: the back end counts a name inside a longer one as a reference.
  const files = { "used.png": PNG, "a.png": PNG, "b.txt": "b", "c.gif": PNG, "k.png": PNG, "e.png": PNG };
  const { page } = await open("![used](t.assets/used.png) ^b-aaaaaaaa\n\nWrite here ^b-bbbbbbbb\n", files);
  await row(page, "a.png").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await row(page, "used.png").getByTestId("wiki-attachment-delete").isDisabled()).toBe(true);

  await row(page, "a.png").getByTestId("wiki-attachment-delete").click();
  expect(await confirmDialog(page)).toContain("t.assets/a.png");
  await row(page, "a.png").waitFor({ state: "detached", timeout: SHOWN_WITHIN_MS });
  expect(existsSync(path.join(wiki!.root, "pages/t.assets/a.png"))).toBe(false);
  await expect.poll(() => page.getByText("Deleted attachment: a.png").count()).toBe(1);

  // Unsaved: the editor now mentions e.png, so it is no longer unused.
  await page.getByText("Write here").click();
  await page.keyboard.press("End");
  await page.keyboard.type(" see e.png");
  await expect.poll(() => row(page, "e.png").getAttribute("data-referenced")).toBe("true");

  await page.getByTestId("wiki-attachments-delete-unused").click();
  expect(await confirmDialog(page)).toContain("Delete 3 unused attachment(s)?");
  await expect.poll(() => page.getByText("Deleted 3 unused attachment(s).").count()).toBe(1);
  expect(assets()).toEqual(["e.png", "used.png"]);
});

it("opens the page menu from the toolbar and completes a link, keeping the block's formatting", async () => {
  wiki = await serveWiki({
    "pages/a.md": "**Bold** see /page ^b-aaaaaaaa\n",
    "pages/topic.md": "# Topic ^b-tttttttt\n",
  });
  const { page, errors } = await openWatchedPage();
  await page.goto(wiki.server.url);
  const editor = page.getByTestId("wiki-formatted-editor-panel");
  await editor.getByText("see /page").click({ timeout: SHOWN_WITHIN_MS });
  await page.keyboard.press("End");
  await page.getByTestId("wiki-toolbar-page-link").click();

  const item = page.locator(".bn-suggestion-menu-item", { hasText: "pages/topic.md" });
  await item.waitFor({ timeout: SHOWN_WITHIN_MS });
  await item.click();
  await expect.poll(() => editor.locator(".bn-block-content").first().textContent()).toBe("Bold see [[pages/topic]]");
  expect(await editor.locator("strong", { hasText: "Bold" }).count()).toBe(1);

  await page.getByTestId("wiki-save-button").click();
  await expect
    .poll(() => readFileSync(path.join(wiki!.root, "pages/a.md"), "utf8"))
    .toBe("**Bold** see [[pages/topic]] ^b-aaaaaaaa\n");
  expect(errors).toEqual([]);
});

it.each([
  { typed: " see [[", item: "pages/topic.md", written: "Start see [[pages/topic]]" },
  { typed: " see ((", item: "b-aaaaaaaa", written: "Start see ((b-aaaaaaaa))" },
])("opens a menu for $typed typed after other text in a line", async ({ typed, item, written }) => {
  wiki = await serveWiki({
    "pages/a.md": "Start ^b-aaaaaaaa\n",
    "pages/topic.md": "# Topic ^b-tttttttt\n",
  });
  const { page, errors } = await openWatchedPage();
  await page.goto(wiki.server.url);
  const editor = page.getByTestId("wiki-formatted-editor-panel");
  await editor.getByText("Start").click({ timeout: SHOWN_WITHIN_MS });
  await page.keyboard.press("End");
  await page.keyboard.type(typed);

  const choice = page.locator(".bn-suggestion-menu-item", { hasText: item });
  await choice.waitFor({ timeout: SHOWN_WITHIN_MS });
  await choice.click();
  await expect.poll(() => editor.locator(".bn-block-content").first().textContent()).toBe(written);
  expect(errors).toEqual([]);
});
