import type { PageEntry } from "./pageLinks";
import { compareText } from "./textOrder";

export interface PageTreeNode<P extends PageEntry = PageEntry> {
  name: string;
  path: string;
  dirs: PageTreeNode<P>[];
  pages: P[];
}

/**
 * The folder tree of a page group. Folder paths keep the group's folder in
 * front ("pages/a"), the form the panel remembers open folders by. A page
 * without a title is a copy with one filled in, so the page list is never
 * touched; a page with one is taken as it is.
 */
export function buildPageTree<P extends PageEntry>(pages: readonly P[], rootDir = ""): PageTreeNode<P> {
  const root: PageTreeNode<P> = { name: "", path: "", dirs: [], pages: [] };
  const byPath = new Map<string, PageTreeNode<P>>([["", root]]);
  const base = rootDir.replace(/^\/+|\/+$/g, "");
  for (const page of pages) {
    const segments = page.id.split("/").filter((segment) => segment !== "");
    const fileName = segments.length > 0 ? segments[segments.length - 1] : page.id;
    const folders = segments.slice(0, -1);
    if (base !== "" && folders[0] === base) folders.shift();
    let node = root;
    let running = base;
    for (const segment of folders) {
      running = running === "" ? segment : `${running}/${segment}`;
      let next = byPath.get(running);
      if (!next) {
        next = { name: segment, path: running, dirs: [], pages: [] };
        byPath.set(running, next);
        node.dirs.push(next);
      }
      node = next;
    }
    node.pages.push(page.title !== "" ? page : { ...page, title: fileName.replace(/\.md$/i, "") });
  }
  sortTree(root);
  return root;
}

function sortTree(node: PageTreeNode<PageEntry>): void {
  node.dirs.sort((a, b) => compareText(a.name, b.name));
  node.pages.sort((a, b) => compareText(a.title || a.id, b.title || b.id));
  node.dirs.forEach(sortTree);
}
