// A page's Markdown turned into editor blocks, with the Markdown those blocks
// give back. The front end runs on the page's one script thread, so the
// conversion runs here, once the page modules have loaded.
import type { ConvertedPage, ConvertRequest } from "./convertOnThisThread";
import { loadPageModules } from "./pageModules";

export type { ConvertedPage, ConvertRequest };

export async function convertPage(request: ConvertRequest): Promise<ConvertedPage> {
  const { convert } = await loadPageModules();
  return convert.convertOnThisThread(request);
}
