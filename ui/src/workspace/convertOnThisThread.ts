// The conversion of a page, as the worker and the page's thread both run it.
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { loadedBlockTexts } from "./changeTracker";
import type { ConvertedPage, ConvertRequest } from "./convertPage";
import { resolveImageUrl } from "./images";

export function convertOnThisThread({ text, wikiRoot, pageId, imageUrls }: ConvertRequest): ConvertedPage {
  const parsed = parseWikiMarkdown(text, wikiRoot, pageId, (path) => resolveImageUrl(imageUrls, path));
  return {
    ...parsed,
    baseline: serializeWikiBlocks(parsed.blocks, parsed.sourceById),
    blockTexts: loadedBlockTexts(parsed.blocks, parsed.sourceById),
  };
}
