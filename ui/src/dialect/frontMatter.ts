// YAML front matter: recognised, split off before conversion, and put back
// byte for byte (apart from line ends) when the page is saved.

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

export function reattachFrontMatter(loadedText: string, body: string): string {
  const block = extractFrontMatter(loadedText);
  if (block === "") return body;
  return block + body.replace(/^\s+/, "");
}
