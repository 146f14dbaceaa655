// The conversion of a page: its blocks, and the Markdown they give back.
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown, type ParsedPage } from "../dialect/toBlocks";
import { resolveImageUrl, type ImageUrls } from "./images";

export interface ConvertRequest {
  text: string;
  wikiRoot: string;
  pageId: string;
  imageUrls: ImageUrls;
}

export interface ConvertedPage extends ParsedPage {
  /** The whole page written back from its blocks: what "unchanged" compares with. */
  baseline: string;
}

export function convertOnThisThread({ text, wikiRoot, pageId, imageUrls }: ConvertRequest): ConvertedPage {
  const parsed = parseWikiMarkdown(text, wikiRoot, pageId, (path) => resolveImageUrl(imageUrls, path));
  return {
    ...parsed,
    baseline: serializeWikiBlocks(parsed.blocks, parsed.sourceById),
  };
}
