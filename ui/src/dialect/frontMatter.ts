// YAML front matter: recognised, split off before conversion, and put back
// byte for byte when the page is saved.

/**
 * Front matter: an opening "---" line (a byte-order mark may come first; it
 * stays with the front matter), then, from the next line on, everything up
 * to the first line that is "---" alone, so "---" twice in a row is no
 * block; then the blank lines after it.
 */
const frontMatter = /^\uFEFF?---\r?\n[\s\S]*?\n---\r?\n(?:\r?\n)*/;

/**
 * The page's front matter with the line ends and blank lines after it, as
 * the file has them, and the body after that; `head` is "" without front
 * matter.
 */
export function splitFrontMatter(text: string): { head: string; body: string } {
  const head = frontMatter.exec(text)?.[0] ?? "";
  return { head, body: text.slice(head.length) };
}

/** The page text without its front matter; unchanged when it has none. */
export function stripFrontMatter(text: string): string {
  return splitFrontMatter(text).body;
}

/** The loaded page's front matter, as it was, before a new body. */
export function reattachFrontMatter(loadedText: string, body: string): string {
  return splitFrontMatter(loadedText).head + body;
}
