// Debian's chromium, never a downloaded browser, with the flags that keep it
// off the (closed) network and out of any earlier profile.
//
// Importing this module gives the test file one Chromium, started before its
// first test and closed after its last (vitest runs each file with modules
// of its own), and each test a fresh context, closed with all its tabs when
// the test ends, so that no test sees another's storage or leaves pages
// running.
import { chromium, type Browser as Chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { SHOWN_WITHIN_MS } from "./time";

export const chromiumPath = process.env.CHROMIUM_BIN ?? "/usr/bin/chromium";

let running: Promise<Chromium> | undefined;
let testContext: BrowserContext | undefined;

function fileChromium(): Promise<Chromium> {
  running ??= chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return running;
}

beforeAll(async () => {
  await fileChromium();
});

beforeEach(async () => {
  testContext = await (await fileChromium()).newContext();
  // Any wait a flow leaves unbounded is bounded like the others.
  testContext.setDefaultTimeout(SHOWN_WITHIN_MS);
  testContext.setDefaultNavigationTimeout(SHOWN_WITHIN_MS);
});

afterEach(async () => {
  await testContext?.close();
  testContext = undefined;
});

afterAll(async () => {
  const browser = running;
  running = undefined;
  await (await browser)?.close();
});

export interface Browser {
  /** The running test's own context. */
  readonly context: BrowserContext;
  /** Nothing to do: the context closes when the test ends. */
  close(): Promise<void>;
}

/** The browser as every test of this file sees it. */
export const testBrowser: Browser = {
  get context(): BrowserContext {
    if (testContext === undefined) throw new Error("a browser context exists only while a test runs");
    return testContext;
  },
  close: async () => {},
};

/** The file's browser, for flows written before it was shared. */
export async function launchChromium(): Promise<Browser> {
  return testBrowser;
}

/** A new tab whose uncaught script errors are collected in `errors`. */
export async function openWatchedPage(context: BrowserContext = testBrowser.context): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors };
}

/** Any webview dialog (alert, confirm, prompt) is dismissed and counted as
 * an error: the workspace asks through its own dialog, never the webview's. */
export function refuseWebviewDialogs(page: Page, errors: string[]): void {
  page.on("dialog", (dialog) => {
    errors.push(`webview dialog: ${dialog.message()}`);
    void dialog.dismiss();
  });
}

/** Resolves once the page has drawn two frames after everything it has
 * loaded so far: what a handler queued by an earlier event would have done
 * by then is done. */
export async function pageSettled(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const loading = [...document.images].filter((image) => !image.complete);
    await Promise.all(
      loading.map(
        (image) =>
          new Promise((done) => {
            image.addEventListener("load", done, { once: true });
            image.addEventListener("error", done, { once: true });
          }),
      ),
    );
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  });
}
