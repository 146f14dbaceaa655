// YAML front matter: recognised, split off before conversion, and put back
// byte for byte (apart from line ends) when the page is saved.

const opening = /^---(\r?\n)/;

/** The front matter block followed by one blank line, or "". */
export function extractFrontMatter(text: string): string {
  if (!opening.test(text)) return "";
  const normalised = text.replace(/\r\n/g, "\n");
  const close = normalised.indexOf("\n---\n", 3);
  if (close < 0) return "";
  return normalised.slice(0, close + 4).trimEnd() + "\n\n";
}

/** The page text without its front matter; unchanged when it has none. */
export function stripFrontMatter(text: string): string {
  if (!opening.test(text)) return text;
  const normalised = text.replace(/\r\n/g, "\n");
  const close = normalised.indexOf("\n---\n", 3);
  if (close < 0) return text;
  return normalised.slice(close + 5).replace(/^\n+/, "");
}

export function reattachFrontMatter(loadedText: string, body: string): string {
  const block = extractFrontMatter(loadedText);
  if (block === "") return body;
  return block + body.replace(/^\s+/, "");
}
