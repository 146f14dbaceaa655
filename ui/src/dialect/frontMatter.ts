// YAML front matter: recognised, split off before conversion, and put back
// byte for byte when the page is saved.

/** The text with LF line ends and where its closing "\n---\n" starts, or null without front matter. */
function findFrontMatter(text: string): { normalised: string; close: number } | null {
  // A byte-order mark may come first; it stays with the front matter.
  if (!/^\uFEFF?---\r?\n/.test(text)) return null;
  const normalised = text.replace(/\r\n/g, "\n");
  // From just after the opening line, so "---" twice in a row is no block.
  const close = normalised.indexOf("\n---\n", normalised.indexOf("\n") + 1);
  return close < 0 ? null : { normalised, close };
}

/** The front matter block followed by one blank line, or "". */
export function extractFrontMatter(text: string): string {
  const found = findFrontMatter(text);
  return found ? found.normalised.slice(0, found.close + 4).trimEnd() + "\n\n" : "";
}

/** The page text without its front matter; unchanged when it has none. */
export function stripFrontMatter(text: string): string {
  const found = findFrontMatter(text);
  return found ? found.normalised.slice(found.close + 5).replace(/^\n+/, "") : text;
}

/**
 * The page's front matter with the line ends and blank lines after it, as
 * the file has them, and the body after that; `head` is "" without front
 * matter. The body is what `stripFrontMatter` gives, line ends as written.
 */
export function splitFrontMatter(text: string): { head: string; body: string } {
  if (findFrontMatter(text) === null) return { head: "", body: text };
  const head = /^\uFEFF?---\r?\n[\s\S]*?\n---\r?\n(?:\r?\n)*/.exec(text)![0];
  return { head, body: text.slice(head.length) };
}

/** The loaded page's front matter, as it was, before a new body. */
export function reattachFrontMatter(loadedText: string, body: string): string {
  return splitFrontMatter(loadedText).head + body;
}
