// The wiki as the back end lists it: its root and its pages.
import type { Page } from "../../wikiClient";
import { definePart } from "./part";

export interface WikiListing {
  wikiRoot: string;
  pages: Page[];
}

export const wikiListing = definePart("wiki listing", (): WikiListing => ({ wikiRoot: "", pages: [] }));

export const useWikiListingPart = wikiListing.useStore;
export const useWikiListing = wikiListing.useFields;
