// The open page: what was loaded (text, outline, blocks, hash, attachments,
// images), what the editor holds now (markdown, dirty, failure), and where
// the selection and the focus are.
import { useCallback } from "react";
import type { EditorBlock, SourceMap } from "../../dialect/blockTypes";
import { resolveImageUrl, type ImageUrls } from "../images";
import type { Attachment } from "../../wikiClient";
import type { OutlineNode } from "../outline";
import { definePart } from "./part";

export type { Attachment };

export interface PageSession {
  selectedPage: string | null;
  outline: OutlineNode | null;
  pageText: string;
  initialBlocks: EditorBlock[];
  baselineMarkdown: string;
  sourceById: SourceMap;
  imageUrls: ImageUrls;
  contentHash: string;
  dirty: boolean;
  /** Why the editor cannot show the open page; the page is then shown as text. */
  editorFailure: string | null;
  /** The open page nests too deep to be read into blocks or rendered: both views show its plain text. */
  plainText: boolean;
  attachments: Attachment[];
  selectedBlockId: string | null;
  currentBlockType: string | null;
  codeLanguage: string;
  focusBlockId: string | null;
  /** Counts page loads; each one mounts a fresh editor. */
  editorRevision: number;
}

export const pageSession = definePart(
  "page session",
  (): PageSession => ({
    selectedPage: null,
    outline: null,
    pageText: "",
    initialBlocks: [],
    baselineMarkdown: "",
    sourceById: {},
    imageUrls: {},
    contentHash: "",
    dirty: false,
    editorFailure: null,
    plainText: false,
    attachments: [],
    selectedBlockId: null,
    currentBlockType: null,
    codeLanguage: "text",
    focusBlockId: null,
    editorRevision: 0,
  }),
);

export const usePageSessionPart = pageSession.useStore;
export const usePageSession = pageSession.useFields;

/** The data URL of an image path of the open page, from the images it loaded. */
export function useResolveImage(): (path: string) => string {
  const { imageUrls } = usePageSession("imageUrls");
  return useCallback((path: string) => resolveImageUrl(imageUrls, path), [imageUrls]);
}
