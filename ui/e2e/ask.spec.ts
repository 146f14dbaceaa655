// The Ask panel against the real `diduraziv serve` with no language model
// configured: the back end's no-context answer, cited passages from the
// local fallback that open their block or page, a question that is never sent,
// and a failed question that leaves the last answer on screen.
import { expect, it, afterEach } from "vitest";
import type { Page } from "playwright-core";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { SHOWN_WITHIN_MS } from "./time";


const PAGES = {
  "pages/home.md": "# Home ^b-home0001\n\nWelcome to the wiki. ^b-home0002\n",
  "pages/solar.md":
    "# Solar ^b-solar001\n\nIntro paragraph about energy. ^b-solar002\n\nPhotovoltaic cells turn sunlight into current. ^b-solar003\n",
};

let wiki: ServedWiki | undefined;

afterEach(async () => {
  await wiki?.close();
  wiki = undefined;
});

/** The served wiki's page, with the questions it sends to the back end. */
async function open(pages: Record<string, string> = PAGES): Promise<{ page: Page; asked: string[] }> {
  wiki = await serveWiki(pages);
  const page = await wiki.browser.context.newPage();
  const asked: string[] = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/wiki_ask")) asked.push(request.postData() ?? "");
  });
  await page.goto(wiki.server.url);
  const opened = Object.keys(pages).length > 0 ? page.locator(".bn-editor") : page.getByTestId("wiki-ask-input");
  await opened.waitFor({ timeout: SHOWN_WITHIN_MS });
  return { page, asked };
}

async function ask(page: Page, question: string) {
  await page.getByTestId("wiki-ask-input").fill(question);
  await page.getByTestId("wiki-ask-submit-button").click();
  await page.getByTestId("wiki-ask-answer").waitFor({ timeout: SHOWN_WITHIN_MS });
  await expect.poll(() => page.getByTestId("wiki-ask-submit-button").textContent()).toBe("Ask");
}

const answerText = (page: Page) => page.getByTestId("wiki-ask-answer-text").textContent();

it("shows the back end's answer when nothing in the wiki matches", async () => {
  // The back end cites any page it has when no passage matches; only an empty wiki has nothing.
  const { page, asked } = await open({});
  await ask(page, "  zygomorphic quokka  ");
  expect(await answerText(page)).toBe("I could not find relevant Wiki content for this question.");
  expect(await page.getByTestId("wiki-ask-warnings").textContent()).toBe("Warnings: No matching Wiki context was found.");
  expect(await page.getByTestId("wiki-ask-citation").count()).toBe(0);
  // Sent trimmed, with the citation limit; the question stays in the field.
  expect(asked.map((body) => JSON.parse(body))).toEqual([{ question: "zygomorphic quokka", limit: 8 }]);
  expect(await page.getByTestId("wiki-ask-input").inputValue()).toBe("  zygomorphic quokka  ");
});

it("lists cited passages and opens a cited block in the editor", async () => {
  const { page } = await open();
  await ask(page, "photovoltaic");
  const citations = page.getByTestId("wiki-ask-citation");
  expect(await citations.count()).toBeGreaterThan(0);
  const cited = citations.filter({ hasText: "b-solar003" }).first();
  expect(await cited.textContent()).toMatch(/^\[c\d+\] Solar:5b-solar003$/);
  expect(await cited.getAttribute("title")).toContain("Photovoltaic cells");
  expect(await page.getByTestId("wiki-ask-warnings").textContent()).toContain("local fallback answer");

  await cited.click();
  const opened = page.locator(".wiki-tree-page-selected");
  await expect.poll(() => opened.getAttribute("data-page-id"), { timeout: SHOWN_WITHIN_MS }).toBe("pages/solar.md");
  await page.locator('.wiki-blocknote .bn-block-outer[data-id="b-solar003"]').waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await page.getByTestId("wiki-view-tab-editor").getAttribute("class")).toContain("wiki-view-tab-active");
});

it("opens a cited page, listed by its id and without a line", async () => {
  const { page } = await open();
  // Nothing matches these words, so the back end cites the wiki's pages.
  await ask(page, "zygomorphic quokka");
  const cited = page.getByTestId("wiki-ask-citation").filter({ hasText: "pages/solar.md" }).first();
  expect(await cited.textContent()).toMatch(/^\[c\d+\] Solarpages\/solar\.md$/);
  await cited.click();
  const opened = page.locator(".wiki-tree-page-selected");
  await expect.poll(() => opened.getAttribute("data-page-id"), { timeout: SHOWN_WITHIN_MS }).toBe("pages/solar.md");
});

it("never sends an empty question", async () => {
  const { page, asked } = await open();
  const submit = page.getByTestId("wiki-ask-submit-button");
  expect(await submit.isDisabled()).toBe(true);
  await page.getByTestId("wiki-ask-input").fill(" \n\t ");
  expect(await submit.isDisabled()).toBe(true);
  // Enter inserts a line break; it does not submit.
  await page.getByTestId("wiki-ask-input").press("Enter");
  await page.getByTestId("wiki-ask-panel").evaluate((form) => (form as HTMLFormElement).requestSubmit());
  await page.getByTestId("wiki-error-message").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await page.getByTestId("wiki-error-message").textContent()).toBe("Enter a question first.");
  expect(asked).toEqual([]);
  expect(await page.getByTestId("wiki-ask-answer").count()).toBe(0);
});

it("keeps the last answer when a question fails", async () => {
  const { page } = await open({});
  await ask(page, "zygomorphic quokka");
  await wiki!.server.stop();
  await page.getByTestId("wiki-ask-input").fill("photovoltaic");
  await page.getByTestId("wiki-ask-submit-button").click();
  await page.getByTestId("wiki-error-message").waitFor({ timeout: SHOWN_WITHIN_MS });
  expect(await page.getByTestId("wiki-error-message").textContent()).toMatch(/^Ask Wiki failed: .+/);
  expect(await answerText(page)).toBe("I could not find relevant Wiki content for this question.");
  expect(await page.getByTestId("wiki-ask-submit-button").textContent()).toBe("Ask");
});

it("hides the answer when collapsed and shows it again when expanded", async () => {
  const { page } = await open({});
  await ask(page, "zygomorphic quokka");
  await page.getByTestId("wiki-ask-toggle-button").click();
  expect(await page.getByTestId("wiki-ask-answer").count()).toBe(0);
  expect(await page.getByTestId("wiki-ask-toggle-button").getAttribute("title")).toBe("Expand Ask Wiki");
  await page.getByTestId("wiki-ask-toggle-button").click();
  expect(await answerText(page)).toBe("I could not find relevant Wiki content for this question.");
  expect(await page.evaluate(() => localStorage.getItem("wiki.sidebar.askOpen"))).toBe("true");
});
