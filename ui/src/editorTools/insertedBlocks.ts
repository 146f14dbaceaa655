// The blocks that the toolbar's insert row and the slash menu put into a page.
import type { EditorBlock } from "../dialect/blockTypes";

export const formulaBlock = (): EditorBlock => ({ type: "wikiFormula", content: "E = mc^2" });

export const propertyBlock = (): EditorBlock => ({ type: "wikiProperty", props: { key: "status" }, content: "" });

export const calloutBlock = (): EditorBlock => ({
  type: "wikiCallout",
  props: { kind: "note" },
  content: "Important note",
});

export const provenanceBlock = (): EditorBlock => ({
  type: "wikiProvenance",
  props: { source: "direct_extract", sourceDoc: "", confidence: "" },
  content: "",
});

// Stays paragraph text in the editor; it reads as a table once saved.
export const TABLE_TEXT = ["| Column A | Column B |", "| --- | --- |", "|  |  |"].join("\n");

export function imageBlock(url: string, caption: string, relativePath: string): EditorBlock {
  return { type: "image", props: { url, caption, name: relativePath, showPreview: true } };
}

export function attachmentBlock(name: string, relativePath: string): EditorBlock {
  return { type: "wikiAttachment", props: { name, path: relativePath } };
}
