import "@blocknote/mantine/style.css";
import "katex/dist/katex.min.css";
import "../styles/wiki-blocknote.css";
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { wikiEditorSchema } from "../editor/schema";
import type { EditorBlock } from "../dialect/blockTypes";

/** The block editor over a page's converted blocks; remount it (by key) for another page. */
export function PageEditor({ blocks }: { blocks: EditorBlock[] }) {
  const editor = useCreateBlockNote({ schema: wikiEditorSchema, initialContent: blocks as never });
  return (
    <div className="wiki-blocknote" data-testid="wiki-editor">
      <BlockNoteView editor={editor} theme="light" />
    </div>
  );
}
