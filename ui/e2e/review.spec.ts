// The Review tab and the block inspector in Debian's chromium against
// `diduraziv serve`: decisions reach the database, notes and properties the
// page files, and the clipboard stand-in receives the block reference. Each
// test works on blocks of its own and narrows the queue to them by text.
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { callWiki } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { openWatchedPage, refuseWebviewDialogs } from "./browser";


const lines = (...blocks: string[]) => blocks.join("\n\n") + "\n";

const pages: Record<string, string> = {
  "pages/aaa-start.md": "# Start ^b-start001\n",
  "pages/decide.md": lines("# Decide ^b-decidehd", "alpha one ^b-alpha001", "alpha two ^b-alpha002", "alpha three ^b-alpha003"),
  "pages/batch.md": lines("# Batch ^b-batchhd1", "beta one ^b-beta0001", "beta two ^b-beta0002", "beta three ^b-beta0003"),
  "pages/stop.md": lines("# Stop ^b-stophd01", "gamma one ^b-gamma001", "gamma two ^b-gamma002", "gamma three ^b-gamma003"),
  "pages/history.md": lines("# History ^b-histhd01", "delta claim ^b-delta001"),
  "pages/evidence.md": lines(
    "# Evidence ^b-evidhd01",
    "epsilon listed ^b-epsil001",
    "epsilon unlisted ^b-epsil002",
    "epsilon bare ^b-epsil003",
  ),
  "sources/report.md": lines("# Report ^b-report01", "See ((b-props002)) for the claim ^b-report02"),
  "pages/props.md": lines("# Props ^b-propshd1", "zeta fact ^b-props002"),
  "pages/notes.md": lines("# Notes ^b-noteshd1", "eta remark ^b-notes002"),
  "pages/broken.md": lines("# Broken ^b-brokhd01", "theta gone ^b-theta001"),
  "pages/loose.md": lines("# Loose", "iota claim"),
};

// Provenance as an import would have recorded it; no decision yet.
const provenance: Record<string, object> = {
  "b-alpha001": { source: "llm_generated", source_doc: "raw/alpha.pdf", confidence: 0.9 },
  "b-alpha002": { source: "llm_generated", source_doc: "raw/alpha.pdf", confidence: 0.4 },
  "b-alpha003": { source: "direct_extract", source_doc: "raw/alpha.pdf" },
  "b-beta0001": { source: "llm_generated", source_doc: "raw/beta.pdf" },
  "b-beta0002": { source: "llm_generated", source_doc: "raw/beta.pdf" },
  "b-beta0003": { source: "direct_extract" },
  "b-gamma001": { source: "llm_generated" },
  "b-gamma002": { source: "llm_generated" },
  "b-gamma003": { source: "llm_generated" },
  "b-delta001": { source: "llm_generated", confidence: 0.75 },
  "b-epsil001": { source: "direct_extract", source_doc: "sources/report.md", source_locator: "para 2" },
  "b-epsil002": { source: "direct_extract", source_doc: "raw/elsewhere.pdf" },
  "b-epsil003": { source: "llm_generated" },
  "b-props002": { source: "llm_generated", source_doc: "sources/report.md", confidence: 0.66 },
};

let wiki: ServedWiki | undefined;

const call = <T>(command: string, args: object = {}): T => JSON.parse(callWiki(wiki!.root, command, args)) as T;

beforeAll(async () => {
  wiki = await serveWiki(pages);
  for (const [blockId, update] of Object.entries(provenance)) call("wiki_set_block_meta", { blockId, update });
});

afterAll(async () => {
  await wiki?.close();
});

const file = (id: string) => readFileSync(path.join(wiki!.root, id), "utf8");

interface Meta {
  verification: string;
  reviewed_by: string | null;
}
const metaOf = (id: string) => call<{ meta: Meta | null }>("wiki_get_block", { id, includeSubtree: false }).meta;
const historyOf = (blockId: string) =>
  call<{ from_verification: string | null; to_verification: string; reviewed_by: string; note: string | null }[]>(
    "wiki_review_history",
    { blockId },
  );

async function openApp(): Promise<{ page: Page; errors: string[] }> {
  const { page, errors } = await openWatchedPage();
  refuseWebviewDialogs(page, errors);
  await page.goto(wiki!.server.url);
  await expect
    .poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe("pages/aaa-start.md");
  return { page, errors };
}

/** Opens the Review tab with the queue narrowed to items holding `text`. */
async function openReview(page: Page, text: string, status = "unreviewed") {
  await page.getByTestId("wiki-view-tab-review").click();
  await page.getByTestId("wiki-review-panel").waitFor({ timeout: SHOWN_WITHIN_MS });
  await page.getByTestId(`wiki-review-status-${status}`).click();
  await page.getByTestId("wiki-review-text-filter").fill(text);
}

const item = (page: Page, id: string) => page.getByTestId(`wiki-review-item-${id}`);
const itemCount = (page: Page, id: string) => item(page, id).count();
const errorText = (page: Page) => page.getByTestId("wiki-error-message").textContent({ timeout: SHOWN_WITHIN_MS });

async function answerPrompt(page: Page, text: string | null) {
  await page.getByTestId("wiki-dialog").waitFor({ timeout: SHOWN_WITHIN_MS });
  if (text === null) {
    await page.getByTestId("wiki-dialog-cancel").click();
    return;
  }
  await page.getByTestId("wiki-dialog-input").fill(text);
  await page.getByTestId("wiki-dialog-confirm").click();
}

it("approves, flags with a note and rejects single items", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "alpha");
  await expect.poll(() => itemCount(page, "b-alpha001"), { timeout: SHOWN_WITHIN_MS }).toBe(1);

  await item(page, "b-alpha001").getByTestId("wiki-review-approve").click();
  await expect.poll(() => metaOf("b-alpha001")?.verification).toBe("approved");
  await expect.poll(() => itemCount(page, "b-alpha001")).toBe(0);

  await item(page, "b-alpha002").getByTestId("wiki-review-flag").click();
  expect(await page.getByTestId("wiki-dialog").textContent()).toContain("Mark block b-alpha002 as flagged");
  await answerPrompt(page, "  check the figure  ");
  await expect.poll(() => historyOf("b-alpha002")[0]?.note).toBe("check the figure");
  expect(historyOf("b-alpha002")[0]).toMatchObject({ from_verification: "unreviewed", to_verification: "flagged", reviewed_by: "user" });

  // A cancelled note sends nothing; an empty one rejects without a note.
  await item(page, "b-alpha003").getByTestId("wiki-review-reject").click();
  await answerPrompt(page, null);
  expect(metaOf("b-alpha003")?.verification).toBe("unreviewed");
  await item(page, "b-alpha003").getByTestId("wiki-review-reject").click();
  await answerPrompt(page, "");
  await expect.poll(() => metaOf("b-alpha003")?.verification).toBe("rejected");
  expect(historyOf("b-alpha003")[0].note).toBeNull();

  await page.getByTestId("wiki-review-status-flagged").click();
  await expect.poll(() => item(page, "b-alpha002").getByTestId("wiki-review-note").textContent()).toBe("check the figure");
  expect(await item(page, "b-alpha002").getByTestId("wiki-review-badge").textContent()).toBe("flagged");
  expect(errors).toEqual([]);
});

it("applies a batch only after its dry run is confirmed", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "beta");
  await expect.poll(() => page.getByTestId("wiki-review-counts").textContent(), { timeout: SHOWN_WITHIN_MS }).toMatch(/^3 shown/);

  await page.getByTestId("wiki-review-flag-visible").click();
  const dryRun = (await page.getByTestId("wiki-dialog").textContent()) ?? "";
  expect(dryRun).toContain("Dry run: 3 visible item(s) would be set to flagged.");
  expect(dryRun).toContain("Pages touched: 1.");
  expect(dryRun).toContain("Current statuses: unreviewed=3.");
  expect(dryRun).toContain("- b-beta0003: unreviewed -> flagged / pages/batch.md:7 / direct_extract");
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(metaOf("b-beta0001")?.verification).toBe("unreviewed");

  await page.getByTestId("wiki-review-flag-visible").click();
  await page.getByTestId("wiki-dialog-confirm").click();
  expect(await page.getByTestId("wiki-dialog").textContent()).toContain("3 item(s)");
  await answerPrompt(page, "batch check");
  await expect
    .poll(() => page.getByTestId("wiki-notice-message").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toBe("Updated 3 review items to flagged.");
  for (const id of ["b-beta0001", "b-beta0002", "b-beta0003"]) {
    expect(historyOf(id)[0]).toMatchObject({ to_verification: "flagged", note: "batch check" });
  }
  await expect.poll(() => page.getByTestId("wiki-review-counts").textContent()).toMatch(/^0 shown/);
  expect(errors).toEqual([]);
});

it("a batch stops at the item that fails and keeps the ones before it", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "gamma");
  await expect.poll(() => page.getByTestId("wiki-review-counts").textContent(), { timeout: SHOWN_WITHIN_MS }).toMatch(/^3 shown/);
  // The second block disappears from its page after the queue was loaded.
  call("wiki_write", { page: "pages/stop.md", content: lines("# Stop ^b-stophd01", "gamma one ^b-gamma001", "gamma three ^b-gamma003") });

  await page.getByTestId("wiki-review-approve-visible").click();
  await page.getByTestId("wiki-dialog-confirm").click();
  expect(await errorText(page)).toMatch(/^Batch review failed: stopped at b-gamma002 after 1 of 3 items: .+/);
  expect(metaOf("b-gamma001")?.verification).toBe("approved");
  expect(metaOf("b-gamma003")?.verification).toBe("unreviewed");
  // The queue was read again: the approved item left the unreviewed view.
  await expect.poll(() => itemCount(page, "b-gamma001")).toBe(0);
  expect(await itemCount(page, "b-gamma003")).toBe(1);
  expect(errors).toEqual([]);
});

it("a failed single decision names the action and keeps the queue", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "theta");
  await expect.poll(() => itemCount(page, "b-theta001"), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  call("wiki_write", { page: "pages/broken.md", content: "# Broken ^b-brokhd01\n" });
  await item(page, "b-theta001").getByTestId("wiki-review-approve").click();
  expect(await errorText(page)).toMatch(/^Review decision failed: .+/);
  expect(await itemCount(page, "b-theta001")).toBe(1);
  expect(errors).toEqual([]);
});

it("a decision on a page without anchors stays in the queue and the inspector after Fix anchors", async () => {
  const { page, errors } = await openApp();
  type Node = { block: { id: string }; children: Node[] };
  const id = call<Node>("wiki_outline", { page: "pages/loose.md" }).children[0].children[0].block.id;
  await openReview(page, "iota");
  await expect.poll(() => itemCount(page, id), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  await item(page, id).getByTestId("wiki-review-approve").click();
  await expect.poll(() => metaOf(id)?.verification).toBe("approved");

  await page.getByTestId("wiki-health-fix-anchors-button").click();
  await expect.poll(() => file("pages/loose.md"), { timeout: SHOWN_WITHIN_MS }).toContain(`iota claim ^${id}\n`);
  expect(metaOf(id)?.verification).toBe("approved");

  await openReview(page, "iota", "approved");
  await expect.poll(() => itemCount(page, id), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  await item(page, id).getByTestId("wiki-review-open").click();
  await expect.poll(() => page.getByTestId("wiki-inspector-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(id);
  await expect.poll(() => page.getByTestId("wiki-inspector-provenance").textContent()).toContain("approved");
  expect(errors).toEqual([]);
});

it("toggles an item's review history", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "delta", "all");
  const delta = item(page, "b-delta001");
  await delta.waitFor({ timeout: SHOWN_WITHIN_MS });
  await delta.getByTestId("wiki-review-history").click();
  await expect
    .poll(() => delta.getByTestId("wiki-review-history-box").textContent(), { timeout: SHOWN_WITHIN_MS })
    .toContain("No recorded review history for this block yet.");
  await delta.getByTestId("wiki-review-history").click();
  await expect.poll(() => delta.getByTestId("wiki-review-history-box").count()).toBe(0);

  call("wiki_set_block_meta", { blockId: "b-delta001", update: { verification: "approved", reviewed_by: "script", reviewed_at: 1_700_000_000, review_note: "looks right" } });
  await page.getByTestId("wiki-review-refresh").click();
  await delta.getByTestId("wiki-review-history").click();
  const entry = delta.getByTestId("wiki-review-history-entry");
  await expect.poll(() => entry.count(), { timeout: SHOWN_WITHIN_MS }).toBe(1);
  const shown = (await entry.textContent()) ?? "";
  expect(shown).toContain("unreviewed → approved");
  expect(shown).toContain("script");
  expect(shown).toContain("looks right");
  expect(errors).toEqual([]);
});

it("opens evidence: the source page, else a search, else says there is none", async () => {
  const { page, errors } = await openApp();
  await openReview(page, "epsilon");
  await item(page, "b-epsil001").waitFor({ timeout: SHOWN_WITHIN_MS });

  await item(page, "b-epsil003").getByTestId("wiki-review-evidence").click();
  expect(await errorText(page)).toMatch(/^This knowledge block has no recorded source yet\./);

  await item(page, "b-epsil002").getByTestId("wiki-review-evidence").click();
  await expect.poll(() => page.getByTestId("wiki-search-input").inputValue()).toBe("raw/elsewhere.pdf");

  await item(page, "b-epsil001").getByTestId("wiki-review-evidence").click();
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe("sources/report.md");
  await expect.poll(() => page.getByTestId("wiki-search-input").inputValue()).toBe("para 2");
  expect(errors).toEqual([]);
});

/** Opens a block from its review item, which selects it in the inspector. */
async function inspectFromReview(page: Page, text: string, id: string) {
  await openReview(page, text);
  await item(page, id).getByTestId("wiki-review-open").click({ timeout: SHOWN_WITHIN_MS });
  await expect.poll(() => page.getByTestId("wiki-inspector-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(id);
}

it("the inspector shows the block, saves and deletes a property, and copies its reference", async () => {
  const { page, errors } = await openApp();
  await inspectFromReview(page, "zeta", "b-props002");
  const inspector = page.getByTestId("wiki-block-inspector");
  await expect.poll(() => inspector.getByTestId("wiki-inspector-backlink").textContent(), { timeout: SHOWN_WITHIN_MS }).toContain("((b-props002))");
  expect(await inspector.getByTestId("wiki-inspector-provenance").textContent()).toContain("66%");

  await inspector.getByTestId("wiki-inspector-property-key").fill(" status ");
  await inspector.getByTestId("wiki-inspector-property-value").fill(" draft ");
  await inspector.getByTestId("wiki-inspector-save-property").click();
  await expect.poll(() => file("pages/props.md")).toContain("status:: draft");
  await expect.poll(() => inspector.getByTestId("wiki-inspector-properties").textContent(), { timeout: SHOWN_WITHIN_MS }).toContain("draft");
  expect(await page.getByTestId("wiki-inspector-id").textContent()).toBe("b-props002");
  expect(await inspector.getByTestId("wiki-inspector-property-key").inputValue()).toBe("");

  await inspector.getByTestId("wiki-inspector-property-key").fill("status");
  await inspector.getByTestId("wiki-inspector-save-property").click();
  await expect.poll(() => file("pages/props.md")).not.toContain("status::");
  await expect.poll(() => inspector.textContent()).toContain("No custom properties.");

  await inspector.getByTestId("wiki-copy-block-ref").click();
  // The copy reaches the clipboard after the click returns.
  const clipboard = () =>
    page.evaluate(async () => {
      const token = new URLSearchParams(window.location.search).get("token")!;
      const reply = await fetch("/ipc/" + encodeURIComponent("plugin:stand-in|clipboard"), {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Diduraziv-Token": token },
        body: "{}",
      });
      return reply.text();
    });
  await expect.poll(clipboard, { timeout: SHOWN_WITHIN_MS }).toContain("((b-props002))");
  expect(errors).toEqual([]);
});

it("the note edit asks before dropping unsaved edits and reloads the open page", async () => {
  const { page, errors } = await openApp();
  await inspectFromReview(page, "eta", "b-notes002");
  // An unsaved edit on the page that the note will change.
  await page.getByTestId("wiki-formatted-editor-panel").getByText("eta remark", { exact: true }).click();
  await page.keyboard.press("End");
  await page.keyboard.type(" typed");
  await expect.poll(() => page.getByTestId("wiki-unsaved-badge").count()).toBe(1);

  await page.getByTestId("wiki-view-tab-review").click();
  await item(page, "b-notes002").getByTestId("wiki-review-note-button").click();
  expect(await page.getByTestId("wiki-dialog").textContent()).toContain("Discard unsaved changes to pages/notes.md?");
  await page.getByTestId("wiki-dialog-cancel").click();
  expect(file("pages/notes.md")).toBe(pages["pages/notes.md"]);

  await item(page, "b-notes002").getByTestId("wiki-review-note-button").click();
  await page.getByTestId("wiki-dialog-confirm").click();
  await answerPrompt(page, "needs a source");
  await expect.poll(() => file("pages/notes.md")).toContain("review_note:: needs a source");
  // The editor holds the file as it is now: no unsaved edit, the note line in it.
  await expect.poll(() => page.getByTestId("wiki-unsaved-badge").count()).toBe(0);
  await expect.poll(() => page.getByTestId("wiki-editor-panel").textContent()).toContain("needs a source");
  expect(await page.getByTestId("wiki-editor-panel").textContent()).not.toContain("typed");
  expect(await page.getByTestId("wiki-inspector-id").textContent()).toBe("b-notes002");
  expect(errors).toEqual([]);
});
