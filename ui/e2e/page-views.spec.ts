import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { serveWiki, type ServedWiki } from "./wikiFixture";
import { SHOWN_WITHIN_MS } from "./time";
import { pageSettled } from "./browser";

const pages: Record<string, string> = {
  "pages/constructs.md":
    "# Constructs ^b-aaaaaaaa\n\nSum $x^2$ here ^b-bbbbbbbb\n\n> [!note] Remember this ^b-cccccccc\n\n" +
    "$$\n\\int_0^1 x\\,dx\n$$ ^b-dddddddd\n\n```json ^b-eeeeeeee\n{\"a\": 1}\n```\n\nstatus:: draft ^b-ffffffff\n\n" +
    "source:: llm_generated\nnote:: from a model ^b-gggggggg\n\n| a | b |\n| --- | --- |\n| 1 | 2 ^b-hhhhhhhh |\n\n" +
    "See [[pages/hostile.md]] and ((b-aaaaaaaa)).\n",
  "pages/hostile.md":
    "# Hostile ^b-iiiiiiii\n\n<script>alert('script')</script>\n\n<img src=\"missing.png\" onerror=\"alert('img')\">\n\n" +
    "<svg onload=\"alert('svg')\"><circle r=\"1\"/></svg>\n\n<iframe src=\"javascript:alert('frame')\"></iframe>\n\n" +
    "Text <b onmouseover=\"alert('b')\">bold</b> and <a href=\"javascript:alert('a')\">a link</a>\n\n" +
    "[[x\" onmouseover=\"alert('link')]] ![[y\" onerror=\"alert('embed').png]]\n\n" +
    "<details open ontoggle=\"alert('toggle')\"><summary>s</summary></details>\n",
  "pages/angles.md": "# Angles ^b-jjjjjjjj\n\nan ampersand & and <angle> brackets. ^b-kkkkkkkk\n",
};

let wiki: ServedWiki | undefined;

beforeAll(async () => {
  wiki = await serveWiki(pages);
});

afterAll(async () => {
  await wiki?.close();
});

interface Watched {
  page: Page;
  dialogs: string[];
  errors: string[];
}

async function openPage(id: string): Promise<Watched> {
  const page = await wiki!.browser.context.newPage();
  const watched: Watched = { page, dialogs: [], errors: [] };
  page.on("dialog", (dialog) => {
    watched.dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  page.on("pageerror", (error) => watched.errors.push(error.message));
  await page.goto(wiki!.server.url);
  await page.locator(`[data-page-id="${id}"]`).click({ timeout: SHOWN_WITHIN_MS });
  await expect.poll(() => page.getByTestId("wiki-editor-page-id").textContent(), { timeout: SHOWN_WITHIN_MS }).toBe(id);
  await page.getByTestId("wiki-formatted-editor-panel").locator(".bn-editor").waitFor({ timeout: SHOWN_WITHIN_MS });
  return watched;
}

/** The Read tab: the page as last loaded from disk. */
async function showRead(page: Page) {
  await page.getByTestId("wiki-view-tab-read").click();
  const read = page.getByTestId("wiki-read-panel");
  await read.waitFor({ timeout: SHOWN_WITHIN_MS });
  return read;
}

it("shows a page's constructs in the editor and the read view", async () => {
  const { page, errors } = await openPage("pages/constructs.md");
  const read = await showRead(page);
  await expect.poll(() => read.locator(".wiki-math .katex-display").count()).toBe(1);
  expect(await read.locator(".wiki-inline-math .katex").count()).toBe(1);
  expect(await read.locator(".wiki-callout-block.wiki-callout-note .wiki-callout-kind").textContent()).toBe("Note");
  expect(await read.locator("pre code.hljs.language-json .hljs-attr").count()).toBe(1);
  expect(await read.locator(".wiki-provenance-read .wiki-provenance-row").count()).toBe(2);
  expect(await read.locator("table + .wiki-anchor, table ~ p .wiki-anchor").first().getAttribute("data-block-id")).toBe(
    "b-hhhhhhhh",
  );
  expect(await read.locator(".wiki-page-link").getAttribute("data-target")).toBe("pages/hostile.md");
  expect(await read.locator(".wiki-block-ref").getAttribute("data-block-id")).toBe("b-aaaaaaaa");

  const editor = page.getByTestId("wiki-formatted-editor-panel");
  expect(await editor.locator(".wiki-formula-block .wiki-formula-preview .katex-display").count()).toBe(1);
  expect(await editor.locator(".wiki-callout-block.wiki-callout-note").count()).toBe(1);
  expect(await editor.locator(".wiki-property-key").inputValue()).toBe("status");
  expect(await editor.locator(".wiki-provenance-block select").first().inputValue()).toBe("llm_generated");
  expect(await editor.getByTestId("wiki-inline-math-editor").getAttribute("title")).toBe("$x^2$");

  // KaTeX's fonts come from the app's own origin, under its content policy.
  const katexFonts = await page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].filter((font) => font.family.includes("KaTeX") && font.status === "loaded").length;
  });
  expect(katexFonts).toBeGreaterThan(0);
  expect(errors).toEqual([]);
});

it("runs nothing from a page full of hostile raw HTML", async () => {
  const { page, dialogs, errors } = await openPage("pages/hostile.md");
  await page.getByTestId("wiki-formatted-editor-panel").locator(".wiki-raw-markdown-block").first().waitFor();
  const read = await showRead(page);
  await read.locator("h1").waitFor({ timeout: SHOWN_WITHIN_MS });
  await read.locator("b").hover();
  await read.locator(".wiki-page-link").first().hover();
  // Any handler that slipped through has run once the page settled.
  await pageSettled(page);
  expect(dialogs).toEqual([]);
  expect(errors).toEqual([]);
  expect(await read.locator("script, iframe, [onerror], [onload], [onmouseover], [ontoggle]").count()).toBe(0);
  expect(await read.locator(".wiki-page-link").first().getAttribute("data-target")).toBe(
    "x\" onmouseover=\"alert('link')",
  );
});

it("shows a name in angle brackets that is no tag as written in the read view", async () => {
  const { page, errors } = await openPage("pages/angles.md");
  const read = await showRead(page);
  await expect.poll(() => read.locator("p").first().textContent()).toBe("an ampersand & and <angle> brackets. ^b-kkkkkkkk");
  expect(errors).toEqual([]);
});

it("commits an inline formula on Enter and on blur, and cancels on Escape", async () => {
  const { page, errors } = await openPage("pages/constructs.md");
  const chip = page.getByTestId("wiki-formatted-editor-panel").getByTestId("wiki-inline-math-editor");
  const input = page.getByTestId("wiki-inline-math-input");
  const updates = () => page.evaluate(() => (window as unknown as { mathUpdates: number }).mathUpdates);
  await page.evaluate(() => {
    const w = window as unknown as { mathUpdates: number };
    w.mathUpdates = 0;
    window.addEventListener("wiki-inline-math-updated", () => w.mathUpdates++);
  });

  await chip.click();
  expect(await input.inputValue()).toBe("x^2");
  await input.fill(" y^3 ");
  await input.press("Enter");
  await expect.poll(() => chip.getAttribute("title")).toBe("$y^3$");
  expect(await input.count()).toBe(0);
  expect(await updates()).toBe(1);

  await chip.click();
  await input.fill("z");
  await input.press("Escape");
  expect(await input.count()).toBe(0);
  expect(await chip.getAttribute("title")).toBe("$y^3$");
  await chip.click();
  expect(await input.inputValue()).toBe("y^3");

  await input.fill("w");
  await page.getByTestId("wiki-formatted-editor-panel").locator("h1").click();
  await expect.poll(() => chip.getAttribute("title")).toBe("$w$");
  expect(await updates()).toBe(2);

  await chip.click();
  await input.fill("");
  await input.press("Enter");
  expect(await chip.getAttribute("title")).toBe("$w$");
  expect(await updates()).toBe(2);
  expect(errors).toEqual([]);
});

it("restyles a callout as soon as its kind changes", async () => {
  const { page, errors } = await openPage("pages/constructs.md");
  const callout = page.getByTestId("wiki-formatted-editor-panel").locator(".wiki-callout-block");
  await callout.locator("select.wiki-callout-kind").selectOption("todo");
  await expect.poll(() => callout.getAttribute("class")).toContain("wiki-callout-todo");
  expect(await callout.getAttribute("class")).not.toContain("wiki-callout-note");
  expect(errors).toEqual([]);
});
