import { BlockNoteSchema, defaultBlockSpecs, defaultInlineContentSpecs, defaultStyleSpecs } from "@blocknote/core";
import { createAttachmentBlock } from "./blocks/AttachmentBlock";
import { createCalloutBlock } from "./blocks/CalloutBlock";
import { createFormulaBlock } from "./blocks/FormulaBlock";
import { createImageBlock } from "./blocks/ImageBlock";
import { createPropertyBlock } from "./blocks/PropertyBlock";
import { createProvenanceBlock } from "./blocks/ProvenanceBlock";
import { createRawMarkdownBlock } from "./blocks/RawMarkdownBlock";
import { inlineMathSpec } from "./InlineMathEditor";

// Every type here has a written form: file, audio and video are written as
// attachment links, a divider as a thematic break, a toggle item as a bullet.
export const wikiEditorSchema = BlockNoteSchema.create({
  blockSpecs: {
    ...defaultBlockSpecs,
    image: createImageBlock(),
    wikiFormula: createFormulaBlock(),
    wikiProperty: createPropertyBlock(),
    wikiCallout: createCalloutBlock(),
    wikiProvenance: createProvenanceBlock(),
    wikiAttachment: createAttachmentBlock(),
    wikiRawMarkdown: createRawMarkdownBlock(),
  },
  inlineContentSpecs: { ...defaultInlineContentSpecs, wikiInlineMath: inlineMathSpec },
  styleSpecs: defaultStyleSpecs,
});

export type WikiEditor = typeof wikiEditorSchema.BlockNoteEditor;
