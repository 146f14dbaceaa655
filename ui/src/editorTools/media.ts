// Images and files of the open page: the keys under which an attached
// image's data URL is kept, and the small texts the attachments box shows.
import { mediaKey } from "../workspace/images";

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
