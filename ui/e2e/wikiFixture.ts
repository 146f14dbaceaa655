// A temporary wiki of given pages, served by `diduraziv serve`, and Debian's
// chromium to look at it.
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { testBrowser, type Browser } from "./browser";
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
