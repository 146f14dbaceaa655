// The health panel in Debian's chromium against `diduraziv serve`: each
// repair checked on the page files and in the tiles. The report covers the
// whole wiki, so every test serves a small wiki of its own; the browser is
// shared.
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { callWiki } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";
import { wikiPerTest, type OpenedWiki } from "./wikiFixture";

const ANCHOR = /\^b-[A-Za-z0-9]{8}$/;

const wikis = wikiPerTest();
let wiki: OpenedWiki | undefined;

const file = (id: string) => wiki!.file(id);

const call = (command: string, args: object = {}) => callWiki(wiki!.root, command, args);

/** Serves the pages and opens the app once its health report is in. */
async function openHealth(pages: Record<string, string>): Promise<{ page: Page; errors: string[] }> {
  wiki = await wikis.open(pages);
  const { page, errors } = wiki;
  await page.getByTestId("wiki-health-tile-deadRefs").waitFor({ timeout: SHOWN_WITHIN_MS });
  await page.getByTestId("wiki-editor-page-id").waitFor({ timeout: SHOWN_WITHIN_MS });
  return { page, errors };
}

const tile = (page: Page, key: string) =>
  page.getByTestId(`wiki-health-tile-${key}`).getByTestId("wiki-health-tile-count").textContent();

const banner = (page: Page, kind: "error" | "notice") => page.getByTestId(`wiki-${kind}-message`).textContent();

/** The lines of a page file that end with an anchor, as their anchors. */
const anchorsOf = (text: string) => text.split("\n").filter((line) => ANCHOR.test(line)).map((line) => line.slice(-10));

it("Fix anchors asks before dropping edits, then gives every block of the unanchored pages an anchor", async () => {
  const { page, errors } = await openHealth({
    "pages/anchored.md": "# Anchored ^b-anchor01\n\nopen text ^b-anchor02\n",
    "pages/bare.md": "# Bare\n\nfirst line\n\nsecond line\n",
    "pages/plain.md": "plain text only\n",
  });
  expect(await tile(page, "unanchored")).toBe("2");
  expect(await page.getByTestId("wiki-health-unanchored-page").allTextContents()).toEqual([
    "Barepages/bare.md",
    "plainpages/plain.md",
  ]);
  // The open page has unsaved edits: declining the guard changes nothing.
  await page.getByTestId("wiki-formatted-editor-panel").getByText("open text", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" edited");
  await expect.poll(() => page.getByTestId("wiki-unsaved-badge").count()).toBe(1);
  const fixAnchors = page.getByTestId("wiki-health-fix-anchors-button");
  await fixAnchors.click();
  expect(await page.getByRole("dialog").textContent()).toContain("Discard unsaved changes to pages/anchored.md?");
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(file("pages/bare.md")).toBe("# Bare\n\nfirst line\n\nsecond line\n");
  expect(await page.getByTestId("wiki-unsaved-badge").count()).toBe(1);

  await fixAnchors.click();
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => tile(page, "unanchored"), { timeout: SHOWN_WITHIN_MS }).toBe("0");
  expect(anchorsOf(file("pages/bare.md"))).toHaveLength(3);
  expect(anchorsOf(file("pages/plain.md"))).toHaveLength(1);
  expect(file("pages/anchored.md")).toBe("# Anchored ^b-anchor01\n\nopen text ^b-anchor02\n");
  // The open page was read again, so the dropped edits are gone from the editor too.
  await expect.poll(() => page.getByTestId("wiki-unsaved-badge").count()).toBe(0);
  expect(await page.getByTestId("wiki-health-fix-anchors-button").isDisabled()).toBe(true);
  expect(errors).toEqual([]);
});

// Three duplicated anchors: across pages, and three times in one page.
const duplicatePages = {
  "pages/one.md": "# One ^b-one00001\n\nfirst a ^b-dupaaaa1\n\nfirst b ^b-dupbbbb1\n",
  "pages/two.md": "# Two ^b-two00001\n\nsecond a ^b-dupaaaa1\n",
  "pages/three.md": "# Three ^b-three001\n\nsecond b ^b-dupbbbb1\n",
  "pages/four.md": "# Four ^b-four0001\n\nc ^b-dupcccc1\n\nc again ^b-dupcccc1\n\nc once more ^b-dupcccc1\n",
};

const occurrences = (text: string, anchor: string) => text.split(`^${anchor}`).length - 1;

async function confirmFixDupIds(page: Page) {
  await page.getByTestId("wiki-health-fix-dup-ids-button").click();
  expect(await page.getByRole("dialog").textContent()).toContain("3 duplicate IDs will be processed.");
  await page.getByTestId("wiki-dialog-confirm").click();
}

it("Fix dup IDs renames every later copy, keeps the first and counts all locations", async () => {
  const { page, errors } = await openHealth(duplicatePages);
  expect(await tile(page, "dupIds")).toBe("3");
  expect(await page.getByTestId("wiki-health-duplicate-anchor").first().textContent()).toContain(
    "pages/one.md:3, pages/two.md:3",
  );
  // Declining the confirmation changes nothing.
  await page.getByTestId("wiki-health-fix-dup-ids-button").click();
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(file("pages/two.md")).toBe(duplicatePages["pages/two.md"]);

  await confirmFixDupIds(page);
  await expect.poll(() => banner(page, "notice"), { timeout: SHOWN_WITHIN_MS }).toBe(
    "Fixed 4 duplicate anchor locations.",
  );
  expect(await tile(page, "dupIds")).toBe("0");
  expect(file("pages/one.md")).toBe(duplicatePages["pages/one.md"]);
  const all = ["one", "two", "three", "four"].flatMap((name) => anchorsOf(file(`pages/${name}.md`)));
  expect(all).toHaveLength(11);
  expect(new Set(all).size).toBe(11);
  expect(all.filter((anchor) => anchor.startsWith("b-dup"))).toEqual(["b-dupaaaa1", "b-dupbbbb1", "b-dupcccc1"]);
  expect(errors).toEqual([]);
});

it("Fix dup IDs stops at an anchor that fails, keeps what it fixed and says where it stopped", async () => {
  const { page, errors } = await openHealth(duplicatePages);
  expect(await tile(page, "dupIds")).toBe("3");
  // Fixed behind the panel's back: the shown report still lists it.
  call("wiki_fix_duplicate_anchor", { anchor: "b-dupbbbb1" });
  const fourBefore = file("pages/four.md");
  await confirmFixDupIds(page);
  await expect.poll(() => banner(page, "error"), { timeout: SHOWN_WITHIN_MS }).toBe(
    "Fix duplicate anchors stopped at b-dupbbbb1 after fixing 1 locations: other: duplicate anchor not found: b-dupbbbb1",
  );
  expect(file("pages/two.md")).not.toContain("b-dupaaaa1");
  expect(file("pages/four.md")).toBe(fourBefore);
  // The report was read again: only the anchor after the failing one is left.
  await expect.poll(() => tile(page, "dupIds"), { timeout: SHOWN_WITHIN_MS }).toBe("1");
  expect(await page.getByTestId("wiki-health-duplicate-anchor").textContent()).toContain("b-dupcccc1");
  expect(errors).toEqual([]);
});

it("Fix duplicates of one anchor renames only that anchor's copies", async () => {
  const { page, errors } = await openHealth(duplicatePages);
  await page.getByTestId("wiki-health-duplicate-anchor").filter({ hasText: "b-dupcccc1" }).getByTestId(
    "wiki-health-fix-duplicates-button",
  ).click();
  await expect.poll(() => banner(page, "notice"), { timeout: SHOWN_WITHIN_MS }).toBe(
    "Fixed 2 duplicate anchors for b-dupcccc1.",
  );
  expect(await tile(page, "dupIds")).toBe("2");
  expect(occurrences(file("pages/four.md"), "b-dupcccc1")).toBe(1);
  expect(file("pages/two.md")).toBe(duplicatePages["pages/two.md"]);
  expect(errors).toEqual([]);
});

const deadRefPages = {
  "pages/source.md": "# Source ^b-source01\n\nsee [[missing-page]] here ^b-source02\n",
  "pages/target.md": "# Target ^b-target01\n",
};

it("Rewrite points a dead reference at the new target; cancelling or keeping the target sends nothing", async () => {
  const { page, errors } = await openHealth(deadRefPages);
  expect(await tile(page, "deadRefs")).toBe("1");
  expect(await page.getByTestId("wiki-health-dead-ref").textContent()).toContain("missing-pagepages/source.md:3");
  const rewrite = page.getByTestId("wiki-health-rewrite-button");
  const input = page.getByTestId("wiki-dialog-input");

  await rewrite.click();
  expect(await page.getByRole("dialog").textContent()).toContain("Current target: missing-page");
  expect(await input.inputValue()).toBe("");
  await page.getByTestId("wiki-dialog-cancel").click();
  await rewrite.click();
  await input.fill("  missing-page ");
  await page.getByTestId("wiki-dialog-confirm").click();
  expect(file("pages/source.md")).toBe(deadRefPages["pages/source.md"]);
  expect(await page.getByTestId("wiki-error-banner").count()).toBe(0);

  await rewrite.click();
  await input.fill(" pages/target.md ");
  await page.getByTestId("wiki-dialog-confirm").click();
  await expect.poll(() => banner(page, "notice"), { timeout: SHOWN_WITHIN_MS }).toBe(
    "Rewrote 1 refs from missing-page to pages/target.md.",
  );
  expect(file("pages/source.md")).toBe("# Source ^b-source01\n\nsee [[pages/target]] here ^b-source02\n");
  expect(await tile(page, "deadRefs")).toBe("0");
  expect(errors).toEqual([]);
});

it("Graph on a dead reference opens the graph at that reference: its block's neighbourhood, the edge selected", async () => {
  const { page, errors } = await openHealth(deadRefPages);
  await page.getByTestId("wiki-health-dead-ref").getByTestId("wiki-health-graph-button").click();
  await expect
    .poll(() => page.getByTestId("wiki-view-tab-graph").getAttribute("class"))
    .toContain("wiki-view-tab-active");
  expect(await page.getByTestId("wiki-editor-panel").isHidden()).toBe(true);
  await page.getByTestId("wiki-graph-drawing").waitFor({ timeout: SHOWN_WITHIN_MS });
  const drawn = () =>
    page.getByTestId("wiki-graph-node").evaluateAll((nodes) => nodes.map((n) => n.getAttribute("data-node-id")));
  await expect.poll(drawn, { timeout: SHOWN_WITHIN_MS }).toContain("missing-page");
  expect(await drawn()).toContain("b-source02");
  await page.getByTestId("wiki-graph-selected-edge").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await page.getByTestId("wiki-graph-selected-edge").textContent()).toContain("pages/source.md:3");
  expect(errors).toEqual([]);
});

it("a failed Refresh names itself, ends with the back end's text and keeps the shown report", async () => {
  const { page, errors } = await openHealth(deadRefPages);
  expect(await tile(page, "deadRefs")).toBe("1");
  const db = path.join(wiki!.root, ".index", "wiki.db");
  // The shell lacks the index's own tokenizer, so it renames without
  // re-reading the triggers that use it.
  const rename = (from: string, to: string) =>
    execFileSync("sqlite3", [db, `PRAGMA legacy_alter_table = ON; ALTER TABLE ${from} RENAME TO ${to}`]);
  rename("refs", "refs_away");
  await page.getByTestId("wiki-health-refresh-button").click();
  await expect.poll(() => banner(page, "error"), { timeout: SHOWN_WITHIN_MS }).toMatch(
    /^Refresh health report failed: sqlite error: .*refs/,
  );
  expect(await tile(page, "deadRefs")).toBe("1");
  expect(await page.getByTestId("wiki-health-dead-ref").count()).toBe(1);

  rename("refs_away", "refs");
  await page.getByTestId("wiki-health-refresh-button").click();
  await expect.poll(() => page.getByTestId("wiki-error-banner").count(), { timeout: SHOWN_WITHIN_MS }).toBe(0);
  expect(errors).toEqual([]);
});

it("Fix anchors anchors every page it can and names the page that failed", async () => {
  const { page, errors } = await openHealth({
    "pages/anchored.md": "# Anchored ^b-anchor01\n",
    "pages/bare.md": "# Bare\n\nfirst line\n",
    "pages/gone.md": "# Gone\n\nsoon deleted\n",
  });
  expect(await tile(page, "unanchored")).toBe("2");
  rmSync(path.join(wiki!.root, "pages/gone.md"));
  await page.getByTestId("wiki-health-fix-anchors-button").click();
  await expect.poll(() => banner(page, "error"), { timeout: SHOWN_WITHIN_MS }).toMatch(
    /^Assign anchors failed for pages\/gone\.md: \S/,
  );
  expect(anchorsOf(file("pages/bare.md"))).toHaveLength(2);
  expect(errors).toEqual([]);
});
