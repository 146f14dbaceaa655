// The conversion of a page: its blocks, and the Markdown they give back. It
// runs in slices on the page's thread, so a long page never holds the thread
// for long, and gives exactly what the whole text read at once gives.
import { runStepsInSlices, type Steps } from "../dialect/steps";
import { readWikiMarkdown, type LoadedPage } from "../dialect/toBlocks";
import { parseInParts } from "../dialect/topLevelParts";
import { resolveImageUrl, type ImageUrls } from "./images";

export interface ConvertRequest {
  text: string;
  wikiRoot: string;
  pageId: string;
  imageUrls: ImageUrls;
}

/** The page's blocks, and its baseline: what "unchanged" compares with. */
export type ConvertedPage = LoadedPage;

function convertSteps({ text, wikiRoot, pageId, imageUrls }: ConvertRequest): Steps<ConvertedPage> {
  return readWikiMarkdown(parseInParts, text, wikiRoot, pageId, (path) => resolveImageUrl(imageUrls, path));
}

/** The page converted; null when `superseded` answers true between two slices. */
export function convertInSlices(request: ConvertRequest, superseded: () => boolean): Promise<ConvertedPage | null> {
  return runStepsInSlices(convertSteps(request), superseded);
}
