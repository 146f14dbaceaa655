// A temporary wiki of given pages, served by `diduraziv serve`, and Debian's
// chromium to look at it.
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterEach } from "vitest";
import { openWatchedPage, refuseWebviewDialogs, testBrowser, type Browser } from "./browser";
import { startServe, type Server } from "./serve";

export interface ServedWiki {
  root: string;
  server: Server;
  /** The file's browser: `browser.context` is the running test's context. */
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
  return {
    root,
    server,
    browser: testBrowser,
    close: async () => {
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
 * A wiki of its own for each test of the file, in the file's browser:
 * `open` serves the pages and loads the app in a watched tab; the server
 * and the wiki go after the test, the tab with the test's context.
 */
export function wikiPerTest(): { open(pages: Record<string, string>): Promise<OpenedWiki> } {
  let current: { root: string; server: Server; page: Page } | undefined;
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
      const { page, errors } = await openWatchedPage();
      refuseWebviewDialogs(page, errors);
      current = { root, server, page };
      await page.goto(server.url);
      return { root, page, errors, file: (id) => readFileSync(path.join(root, id), "utf8") };
    },
  };
}
