// The block editor of the open page. Mounted afresh for every page load (the
// workspace keys it by its editor revision), so a new editor is built only
// then; it reports itself, every content change and every selection change.
import "@blocknote/mantine/style.css";
import "katex/dist/katex.min.css";
import "../styles/wiki-blocknote.css";
import { BlockNoteView } from "@blocknote/mantine";
import { SideMenu, SideMenuController } from "@blocknote/react";
import { useEffect, useMemo } from "react";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { createWikiEditor } from "../editor/createWikiEditor";
import type { WikiEditor } from "../editor/schema";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import { EditorSuggestionMenus } from "../editorTools/WikiSuggestionMenus";

interface WorkspaceEditorProps {
  blocks: EditorBlock[];
  sourceById: SourceMap;
  onReady: (editor: WikiEditor | null) => void;
  onChange: () => void;
  onSelectionChange: () => void;
  tools: Omit<EditorToolContext, "editor">;
}

export default function WorkspaceEditor({ blocks, sourceById, onReady, onChange, onSelectionChange, tools }: WorkspaceEditorProps) {
  // Built once per mount; the workspace mounts a new editor for every page load.
  const editor = useMemo(() => createWikiEditor(blocks, sourceById), []);
  useEffect(() => {
    onReady(editor);
    return () => onReady(null);
    // The editor is built once per mount.
  }, [editor]);

  return (
    <BlockNoteView
      editor={editor}
      theme="light"
      slashMenu={false}
      sideMenu={false}
      onChange={onChange}
      onSelectionChange={onSelectionChange}
    >
      <SideMenuController
        sideMenu={(props) => (
          // Frozen while pointer or focus is inside, so its menus stay with their block.
          <div
            className="wiki-blocknote-side-menu-bridge"
            onFocus={props.freezeMenu}
            onBlur={props.unfreezeMenu}
            onMouseEnter={props.freezeMenu}
            onMouseLeave={props.unfreezeMenu}
            onPointerEnter={props.freezeMenu}
            onPointerLeave={props.unfreezeMenu}
          >
            <SideMenu {...props} />
          </div>
        )}
      />
      <EditorSuggestionMenus tools={{ ...tools, editor }} />
    </BlockNoteView>
  );
}
