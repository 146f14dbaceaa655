// A temporary wiki of given pages, served by `diduraziv serve`, and Debian's
// chromium to look at it.
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { launchChromium, openWatchedPage, refuseWebviewDialogs, type Browser } from "./browser";
import { startServe, type Server } from "./serve";

export interface ServedWiki {
  root: string;
  server: Server;
  browser: Browser;
  close(): Promise<void>;
}

/** A new temporary wiki root holding the given pages. */
export function writeWiki(pages: Record<string, string>): string {
  const root = realpathSync(mkdtempSync(path.join(tmpdir(), "diduraziv-wiki-")));
  for (const [id, text] of Object.entries(pages)) {
    const file = path.join(root, id);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, text);
  }
  return root;
}

export async function serveWiki(pages: Record<string, string>): Promise<ServedWiki> {
  const root = writeWiki(pages);
  const server = await startServe(root);
  const browser = await launchChromium();
  return {
    root,
    server,
    browser,
    close: async () => {
      await browser.close();
      await server.stop();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

export interface OpenedWiki {
  root: string;
  page: Page;
  /** Uncaught script errors and webview dialogs of the tab. */
  errors: string[];
  /** A page file's text as it is on disk now. */
  file(id: string): string;
}

/**
 * One browser for the file's tests and a wiki of its own for each test:
 * `open` serves the pages and loads the app in a watched tab; everything is
 * closed and removed after the test.
 */
export function wikiPerTest(): { open(pages: Record<string, string>): Promise<OpenedWiki> } {
  let browser: Browser | undefined;
  let current: { root: string; server: Server; page: Page } | undefined;
  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(async () => {
    if (current === undefined) return;
    await current.page.close();
    await current.server.stop();
    rmSync(current.root, { recursive: true, force: true });
    current = undefined;
  });
  return {
    async open(pages) {
      const root = writeWiki(pages);
      const server = await startServe(root);
      const { page, errors } = await openWatchedPage(browser!.context);
      refuseWebviewDialogs(page, errors);
      current = { root, server, page };
      await page.goto(server.url);
      return { root, page, errors, file: (id) => readFileSync(path.join(root, id), "utf8") };
    },
  };
}
