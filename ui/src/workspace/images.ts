// The images of a page, loaded once per page load as data URLs and found
// again under every spelling of their path: as written in the page, as the
// back end reports it, and as the absolute file path.
import { splitTrailingAnchor } from "../dialect/anchors";
import { parseImageLine, resolveMediaPath } from "../dialect/lineReaders";
import { localMediaUrl } from "../views/mediaUrl";

export type ImageUrls = Record<string, string>;

const remoteOrInline = /^(https?:|data:|blob:|asset:|file:)/i;
const imageExtension = /\.(png|jpe?g|gif|webp|svg)$/i;

export function isLocalImagePath(path: string): boolean {
  if (remoteOrInline.test(path)) return false;
  return imageExtension.test(path.split(/[?#]/, 1)[0]);
}

export function mediaKey(path: string): string {
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // A malformed escape: the path as written is its key.
  }
  return decoded.replace(/\\/g, "/");
}

const embedPattern = /!\[\[([^[\]\r\n]+)\]\]/g;
const markdownImagePattern = /!\[[^\]\r\n]*\]\(([^\s)]+)(?:\s+(?:"[^"]*"|'[^']*'))?\)/g;

function unbracketed(destination: string): string {
  return destination.replace(/^<|>$/g, "").trim();
}

/** The local image paths of a page, each once, in the order the loader asks for them. */
export function collectImagePaths(text: string, attachmentPaths: readonly string[]): string[] {
  const found: string[] = [];
  const add = (path: string) => {
    if (isLocalImagePath(path) && !found.includes(path)) found.push(path);
  };
  attachmentPaths.forEach(add);
  for (const line of text.split(/\r?\n/)) {
    const image = parseImageLine(splitTrailingAnchor(line.trim()).text);
    if (image) add(image.path);
  }
  for (const match of text.matchAll(embedPattern)) add(match[1].trim());
  for (const match of text.matchAll(markdownImagePattern)) add(unbracketed(match[1]));
  return found;
}

export interface MediaDataUrl {
  path: string;
  data_url: string;
}

export async function loadImageUrls(
  fetchDataUrl: (path: string) => Promise<MediaDataUrl>,
  wikiRoot: string,
  pageId: string,
  text: string,
  attachmentPaths: readonly string[],
): Promise<ImageUrls> {
  const urls: ImageUrls = {};
  const paths = collectImagePaths(text, attachmentPaths);
  await Promise.all(
    paths.map(async (path) => {
      try {
        const answer = await fetchDataUrl(path);
        for (const spelling of [path, answer.path, resolveMediaPath(wikiRoot, pageId, path)]) {
          urls[mediaKey(spelling)] = answer.data_url;
        }
      } catch {
        // That image falls back to its asset address.
      }
    }),
  );
  return urls;
}

export function resolveImageUrl(urls: ImageUrls, path: string): string {
  const found = urls[mediaKey(path)] ?? urls[path];
  if (found !== undefined) return found;
  return remoteOrInline.test(path) ? path : localMediaUrl(path);
}
