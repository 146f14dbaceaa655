// Images and files of the open page: which paths of a page are its local
// images, the keys under which their data URLs are kept, and the small texts
// the attachments box shows.
import { splitTrailingAnchor } from "../dialect/anchors";
import { parseImageLine } from "../dialect/lineReaders";

const NOT_LOCAL = /^(https?:|data:|blob:|asset:|file:)/i;
const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|svg)$/i;

export function isLocalPath(path: string): boolean {
  return !NOT_LOCAL.test(path);
}

/** The part before any "?" or "#" ends in an image extension. */
export function isImagePath(path: string): boolean {
  return IMAGE_EXTENSION.test(path.split(/[?#]/)[0]);
}

const isLocalImage = (path: string) => path !== "" && isLocalPath(path) && isImagePath(path);

/** The key of a path in the image map: percent-decoded, "\" read as "/". */
export function mediaKey(path: string): string {
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // Malformed escapes: the path as written.
  }
  return decoded.replace(/\\/g, "/");
}

const EMBED = /!\[\[([^\]\r\n]+)\]\]/g;
const MARKDOWN_IMAGE = /!\[[^\]\r\n]*\]\(([^\s)]+)(?:\s+(?:"[^"\r\n]*"|'[^'\r\n]*'))?\s*\)/g;

/**
 * The page's local image paths, each once: attachments that are images, image
 * lines, embeds and inline Markdown images, in that order.
 */
export function collectImagePaths(text: string, attachments: readonly { relative_path: string }[]): string[] {
  const paths = new Set<string>();
  const add = (path: string) => {
    if (isLocalImage(path)) paths.add(path);
  };
  for (const attachment of attachments) add(attachment.relative_path);
  for (const line of text.split(/\r?\n/)) {
    const image = parseImageLine(splitTrailingAnchor(line.trim()).text);
    if (image) add(image.path);
  }
  for (const match of text.matchAll(EMBED)) add(match[1].trim());
  for (const match of text.matchAll(MARKDOWN_IMAGE)) add(match[1].replace(/^<|>$/g, "").trim());
  return [...paths];
}

/** The keys under which one fetched image is found: as written, as answered, as a file. */
export function mediaKeysOf(writtenPath: string, answeredPath: string, absolutePath: string): string[] {
  return [...new Set([mediaKey(writtenPath), mediaKey(answeredPath), mediaKey(absolutePath)])];
}

/** Whole kibibytes, rounded up. */
export function sizeInKb(sizeBytes: number): string {
  return `${Math.ceil(sizeBytes / 1024)} KB`;
}

/** A file name without its last extension. */
export function withoutExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The caption of an attached image: its stored name without extension, else "image". */
export function captionFor(relativePath: string): string {
  const name = relativePath.split(/[/\\]/).pop() ?? "";
  return withoutExtension(name) || "image";
}
