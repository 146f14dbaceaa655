// The conversion of a page, as the worker and the page's thread both run it.
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown, type ParsedPage } from "../dialect/toBlocks";
import { loadedBlockTexts } from "./changeTracker";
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
  /** Each block's own text, empty ones left out (for the change tracker). */
  blockTexts: string[];
}

export function convertOnThisThread({ text, wikiRoot, pageId, imageUrls }: ConvertRequest): ConvertedPage {
  const parsed = parseWikiMarkdown(text, wikiRoot, pageId, (path) => resolveImageUrl(imageUrls, path));
  return {
    ...parsed,
    baseline: serializeWikiBlocks(parsed.blocks, parsed.sourceById),
    blockTexts: loadedBlockTexts(parsed.blocks, parsed.sourceById),
  };
}
