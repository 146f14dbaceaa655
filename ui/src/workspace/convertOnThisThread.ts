// The conversion of a page: its blocks, and the Markdown they give back. It
// runs in slices on the page's thread, so a long page never holds the thread
// for long, and gives exactly what the whole text read at once gives.
import { writeWikiBlocks } from "../dialect/fromBlocks";
import { runStepsInSlices, type Steps } from "../dialect/steps";
import { readWikiMarkdown, type ParsedPage } from "../dialect/toBlocks";
import { parseInParts } from "../dialect/topLevelParts";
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

function* convertSteps({ text, wikiRoot, pageId, imageUrls }: ConvertRequest): Steps<ConvertedPage> {
  const resolve = (path: string) => resolveImageUrl(imageUrls, path);
  const parsed = yield* readWikiMarkdown(parseInParts, text, wikiRoot, pageId, resolve);
  const baseline = yield* writeWikiBlocks(parsed.blocks, parsed.sourceById);
  return { ...parsed, baseline };
}

/** The page converted; null when `superseded` answers true between two slices. */
export function convertInSlices(request: ConvertRequest, superseded: () => boolean): Promise<ConvertedPage | null> {
  return runStepsInSlices(convertSteps(request), superseded);
}
