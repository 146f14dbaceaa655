// Where the editor's insert tools plug into the workspace: the insert row of
// the toolbar, the suggestion menus of the block editor ("/", "[[", "((",
// "#", drawn by ../editorTools/WikiSuggestionMenus inside the lazily loaded
// editor), the paste and drop of images on the editor box, and the attachments
// box under the editor. Each slot gets the same context; the tools themselves
// live in ../editorTools.
import { AttachmentsBox as PageAttachments } from "../editorTools/AttachmentsBox";
import { EditorInsertRow as InsertRow } from "../editorTools/EditorInsertRow";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import { editorTools } from "../editorTools/editorTools";

/** Second row of the editor toolbar: insert buttons and the code-language control. */
export function EditorInsertRow({ tools }: { tools: EditorToolContext }) {
  return <InsertRow tools={editorTools(tools)} />;
}

/** Below the editor box: the page's attachments. */
export function AttachmentsBox({ tools }: { tools: EditorToolContext }) {
  return <PageAttachments tools={editorTools(tools)} />;
}

export interface EditorBoxEvents {
  onPaste?: (event: React.ClipboardEvent) => void;
  onDrop?: (event: React.DragEvent) => void;
}

/** Paste and drop of images on the editor box. */
export function editorBoxEvents(context: EditorToolContext): EditorBoxEvents {
  const tools = editorTools(context);
  return { onPaste: (event) => void tools.paste(event), onDrop: (event) => void tools.drop(event) };
}
