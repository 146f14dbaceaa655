// The workspace in Debian's chromium against `diduraziv serve`: the page life
// cycle and the page commands, checked on disk through the files and
// through `diduraziv call`.
import { readFileSync, existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { callWiki } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { openWatchedPage, refuseWebviewDialogs } from "./browser";


// Every test works on pages of its own, so they share one served wiki.
const pages: Record<string, string> = {
  "pages/aaa-first.md": "# First page\n\nopening text\n",
  "pages/edit.md": "# Edit me\n\nplain line\n",
  "pages/undo.md": "# Undo me\n\nkeep this\n",
  "pages/enter.md": "# Enter ^b-enter001\n\nfirst line ^b-enter002\n\nsecond line ^b-enter003\n",
  "pages/enter-parent.md": "- parent ^b-enterpa1\n  - child ^b-enterch1\n",
  "pages/guard.md": "# Guard\n\nguarded text\n",
  "pages/outside.md": "# Outside\n\nmine\n",
  "pages/other-editor.md": "# Other editor\n\nmy line\n",
  "pages/front.md": "---\ntitle: Front\ntags: [a, b]\n---\n\nbody text\n",
  "pages/existing.md": "# Existing\n\nuntouched ^b-exist001\n",
  "pages/old-name.md": "# Old name ^b-oldname1\n",
  "pages/refers.md": "See [[pages/old-name.md]] and [[pages/doomed.md]] ^b-refers01\n\nAgain [[doomed]] ^b-refers02\n",
  "pages/doomed.md": "# Doomed ^b-doomed01\n",
  "pages/many.md": Array.from({ length: 70 }, (_, k) => `needle number ${k} ^b-needle${String(k).padStart(2, "0")}`).join("\n\n") + "\n",
};

let wiki: ServedWiki | undefined;

beforeAll(async () => {
  wiki = await serveWiki(pages);
});

afterAll(async () => {
  await wiki?.close();
});

const file = (id: string) => readFileSync(path.join(wiki!.root, id), "utf8");

const call = <T>(command: string, args: object = {}): T => JSON.parse(callWiki(wiki!.root, command, args)) as T;

/** The page that opens at start: the lowest id of the list. */
const firstPageId = () => call<{ id: string }[]>("wiki_list_pages")[0].id;

async function openApp(): Promise<{ page: Page; errors: string[] }> {
  const { page, errors } = await openWatchedPage();
  refuseWebviewDialogs(page, errors);
  await page.goto(wiki!.server.url);
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(
    firstPageId(),
  );
  return { page, errors };
}

async function openPage(page: Page, id: string) {
  await page.locator(`[data-page-id="${id}"]`).click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(id);
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
}

/** Puts the caret at the end of the editor block holding `text` and types. */
async function typeAfter(page: Page, text: string, typed: string) {
  await page.getByTestId("wiki-formatted-editor-panel").getByText(text, { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(typed);
}

const badgeCount = (page: Page) => page.getByTestId("wiki-unsaved-badge").count();
const dialogText = (page: Page) => page.getByRole("dialog").textContent();

async function save(page: Page) {
  await page.getByTestId("wiki-save-button").click();
}

it("the first page opens at start; an edit and Save write the file with anchors", async () => {
  const { page, errors } = await openApp();
  expect(await badgeCount(page)).toBe(0);
  await openPage(page, "pages/edit.md");
  await typeAfter(page, "plain line", " and more");
  await expect.poll(() => badgeCount(page)).toBe(1);
  await save(page);
  await expect.poll(() => badgeCount(page), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  await expect.poll(() => file("pages/edit.md")).toMatch(/^# Edit me \^b-[A-Za-z0-9]{8}\n\nplain line and more \^b-[A-Za-z0-9]{8}\n$/);
  expect(errors).toEqual([]);
});

it("Enter at the start of an anchored block opens a block above and the block keeps its line and anchor", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/enter.md");
  await page.getByTestId("wiki-formatted-editor-panel").getByText("second line", { exact: true }).click();
  await page.keyboard.press("Home");
  await page.keyboard.press("Enter");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.type("word");
  await expect.poll(() => badgeCount(page)).toBe(1);
  await save(page);
  await expect.poll(() => badgeCount(page), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  await expect.poll(() => file("pages/enter.md")).toMatch(
    /^# Enter \^b-enter001\n\nfirst line \^b-enter002\n\nword \^b-[A-Za-z0-9]{8}\n\nsecond line \^b-enter003\n$/,
  );
  expect(errors).toEqual([]);
});

it("Enter at the end of an item with a child opens its first child; saved untouched the file is as it was", async () => {
  const { page, errors } = await openApp();
  const before = file("pages/enter-parent.md");
  await openPage(page, "pages/enter-parent.md");
  await page.getByTestId("wiki-formatted-editor-panel").getByText("parent", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.press("Enter");
  await save(page);
  await expect.poll(() => badgeCount(page), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  expect(file("pages/enter-parent.md")).toBe(before);
  // The same keys, now with a word in the new block, show where it opened.
  await page.getByTestId("wiki-formatted-editor-panel").getByText("parent", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.press("Enter");
  await page.keyboard.type("word");
  await expect.poll(() => badgeCount(page)).toBe(1);
  await save(page);
  await expect.poll(() => badgeCount(page), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  await expect.poll(() => file("pages/enter-parent.md")).toMatch(
    /^- parent \^b-enterpa1\n  - word \^b-[A-Za-z0-9]{8}\n  - child \^b-enterch1\n$/,
  );
  expect(errors).toEqual([]);
});

it("undoing back to the loaded text clears the badge", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/undo.md");
  await typeAfter(page, "keep this", "!");
  await expect.poll(() => badgeCount(page)).toBe(1);
  await page.keyboard.press("Control+z");
  await expect.poll(() => badgeCount(page)).toBe(0);
  expect(await page.getByTestId("wiki-save-state").textContent()).toBe("Saved");
  expect(errors).toEqual([]);
});

it("asks before switching pages with unsaved edits", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/guard.md");
  await typeAfter(page, "guarded text", " edited");
  await page.locator('[data-page-id="pages/undo.md"]').click();
  expect(await dialogText(page)).toContain("Discard unsaved changes to pages/guard.md?");
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(await page.getByTestId("wiki-editor-page-id").textContent()).toBe("pages/guard.md");
  expect(await badgeCount(page)).toBe(1);
  await page.locator('[data-page-id="pages/undo.md"]').click();
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent()).toBe("pages/undo.md");
  expect(await badgeCount(page)).toBe(0);
  expect(file("pages/guard.md")).toBe(pages["pages/guard.md"]);
  expect(errors).toEqual([]);
});

it("a page changed outside, then Save, asks first; declining writes nothing", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/outside.md");
  await typeAfter(page, "mine", " and edited");
  call("wiki_write", { page: "pages/outside.md", content: "# Outside\n\nchanged by a script\n" });
  await save(page);
  expect(await dialogText(page)).toContain("External wiki change detected");
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(file("pages/outside.md")).toBe("# Outside\n\nchanged by a script\n");
  expect(await badgeCount(page)).toBe(1);
  expect(errors).toEqual([]);
});

it("a page another editor changed on disk, then Save, asks first; overwriting writes the edit", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/other-editor.md");
  await typeAfter(page, "my line", " edited here");
  // Straight to the file, as another editor would: the app learns of it
  // only from the file itself.
  writeFileSync(path.join(wiki!.root, "pages/other-editor.md"), "# Other editor\n\ntheir line\n");
  await save(page);
  expect(await dialogText(page)).toContain("External wiki change detected");
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => badgeCount(page), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  await expect.poll(() => file("pages/other-editor.md")).toMatch(/\nmy line edited here \^b-[A-Za-z0-9]{8}\n$/);
  expect(errors).toEqual([]);
});

it("keeps the front matter through a save", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/front.md");
  await typeAfter(page, "body text", " grows");
  await save(page);
  await expect.poll(() => file("pages/front.md")).toMatch(/^---\ntitle: Front\ntags: \[a, b\]\n---\n\nbody text grows \^b-[A-Za-z0-9]{8}\n$/);
  expect(errors).toEqual([]);
});

async function createPage(page: Page, name: string) {
  await page.getByTestId("wiki-create-page-button").click();
  await page.getByTestId("wiki-dialog-input").fill(name);
  await page.getByTestId("wiki-dialog-input").press("Enter");
}

it("creates a page at a new path, and opens an existing one untouched", async () => {
  const { page, errors } = await openApp();
  await createPage(page, "Brand New");
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(
    "pages/brand-new.md",
  );
  expect(file("pages/brand-new.md")).toMatch(/^# brand-new \^b-[A-Za-z0-9]{8}\n+$/);
  expect(await page.locator('[data-page-id="pages/brand-new.md"]').count()).toBe(1);

  await createPage(page, "existing");
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(
    "pages/existing.md",
  );
  expect(file("pages/existing.md")).toBe(pages["pages/existing.md"]);
  expect(errors).toEqual([]);
});

it("opens today's daily note", async () => {
  const { page, errors } = await openApp();
  await page.getByTestId("wiki-daily-note-button").click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toMatch(
    /^daily\/\d{4}-\d{2}-\d{2}\.md$/,
  );
  const id = (await page.getByTestId("wiki-editor-page-id").textContent())!;
  expect(existsSync(path.join(wiki!.root, id))).toBe(true);
  expect(await page.getByTestId("wiki-page-group-daily").locator(`[data-page-id="${id}"]`).count()).toBe(1);
  expect(errors).toEqual([]);
});

it("renames the open page, rewrites its references and says so", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/old-name.md");
  await page.getByTestId("wiki-rename-page-button").click();
  await page.getByTestId("wiki-dialog-input").fill("pages/new-name");
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(
    "pages/new-name.md",
  );
  expect(await page.getByTestId("wiki-notice-message").textContent()).toBe("Renamed page and rewrote 1 refs.");
  expect(existsSync(path.join(wiki!.root, "pages/old-name.md"))).toBe(false);
  expect(file("pages/refers.md")).toContain("[[pages/new-name]]");
  expect(errors).toEqual([]);
});

it("deletes the open page after naming its incoming references", async () => {
  const { page, errors } = await openApp();
  await openPage(page, "pages/doomed.md");
  await page.getByTestId("wiki-delete-page-button").click();
  const text = await dialogText(page);
  expect(text).toContain("Delete wiki page and its local assets?");
  expect(text).toContain("Incoming refs: 2");
  expect(text).toContain("Deleting will leave dead refs until rewritten.");
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => page.locator('[data-page-id="pages/doomed.md"]').count(), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  expect(existsSync(path.join(wiki!.root, "pages/doomed.md"))).toBe(false);
  // Nothing is selected for a moment; then the first page of the list opens.
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(
    firstPageId(),
  );
  expect(errors).toEqual([]);
});

it("searches with filters and loads more results", async () => {
  const { page, errors } = await openApp();
  const results = page.getByTestId("wiki-search-results");
  const search = async (text: string) => {
    await page.getByTestId("wiki-search-input").fill(text);
    await page.getByTestId("wiki-search-input").press("Enter");
  };
  await search("needle");
  await expect.poll(() => results.getByTestId("wiki-search-block-result").count(), { timeout: SHOWN_WITHIN_MS }).toBe(50);
  const more = page.getByTestId("wiki-search-load-more");
  expect(await more.textContent()).toBe("Load more results (next 100)");
  await more.click();
  await expect.poll(() => results.getByTestId("wiki-search-block-result").count()).toBe(70);
  expect(await more.count()).toBe(0);

  await search("kind:heading page:page Guard");
  await expect.poll(() => results.getByTestId("wiki-search-block-result").count()).toBe(1);
  // A block kind leaves page results out.
  expect(await results.getByTestId("wiki-search-page-result").count()).toBe(0);
  await results.getByTestId("wiki-search-block-result").click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent()).toBe("pages/guard.md");
  expect(await results.count()).toBe(0);

  await search("kind:all");
  await expect.poll(() => page.getByTestId("wiki-notice-message").textContent()).toBe(
    "No wiki search results matched the current filters.",
  );
  expect(errors).toEqual([]);
});

it("imports a file picked in the dialog stand-in and opens its page", async () => {
  const { page, errors } = await openApp();
  const source = path.join(wiki!.root, "..", `import-source-${process.pid}.md`);
  writeFileSync(source, "# Imported notes\n\nfrom outside\n");
  await page.evaluate(async (picked) => {
    const token = new URLSearchParams(window.location.search).get("token")!;
    await fetch("/ipc/" + encodeURIComponent("plugin:stand-in|queue_open"), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Diduraziv-Token": token },
      body: JSON.stringify({ answer: [picked] }),
    });
  }, source);
  const before = firstPageId();
  await page.getByTestId("wiki-import-file-button").click();
  await expect
    .poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS })
    .not.toBe(before);
  const opened = (await page.getByTestId("wiki-editor-page-id").textContent())!;
  expect(file(opened)).toContain("from outside");
  expect(await page.getByTestId("wiki-error-message").count()).toBe(0);
  expect(errors).toEqual([]);
});
