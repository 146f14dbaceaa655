// A page's Markdown turned into editor blocks, with the Markdown those blocks
// give back. The front end runs on the page's one script thread, so the
// conversion runs here, in slices, once the page modules have loaded.
import type { ConvertedPage, ConvertRequest } from "./convertOnThisThread";
import { loadPageModules } from "./pageModules";

export type { ConvertedPage, ConvertRequest };

/** Null when `superseded` answers true before the page is whole: a later load has taken over. */
export async function convertPage(request: ConvertRequest, superseded: () => boolean): Promise<ConvertedPage | null> {
  const { convert } = await loadPageModules();
  return convert.convertInSlices(request, superseded);
}
