// The block editor of the open page. Mounted afresh for every page load (the
// workspace keys it by its editor revision), so a new editor is built only
// then; it reports itself, every content change and every selection change.
// A long page is built with its first blocks, so they show at once; the rest
// follow in slices between other work, outside the undo history, and the
// editor reports itself ready once it holds the whole page.
import "@blocknote/mantine/style.css";
import "katex/dist/katex.min.css";
import "../styles/wiki-blocknote.css";
import { BlockNoteView } from "@blocknote/mantine";
import { SideMenu, SideMenuController, useCreateBlockNote } from "@blocknote/react";
import { useEffect, useRef } from "react";
import type { EditorBlock } from "../dialect/blockTypes";
import { wikiEditorSchema, type WikiEditor } from "../editor/schema";
import type { EditorToolContext } from "./editorToolSlots";
import { EditorSuggestionMenus } from "../editorTools/WikiSuggestionMenus";

/** Blocks the editor is built with; a first screen and more. */
const FIRST_BLOCKS = 40;
/** Blocks added per step, and the time a run of steps may take before others get their turn. */
const SLICE_BLOCKS = 20;
const SLICE_BUDGET_MS = 30;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Appends `rest` after the block `after`; false when the editor went away first. */
async function appendInSlices(
  editor: WikiEditor,
  rest: readonly EditorBlock[],
  after: string,
  gone: () => boolean,
  appending: { current: boolean },
): Promise<boolean> {
  let next = 0;
  while (next < rest.length) {
    await nextTask();
    if (gone()) return false;
    const until = performance.now() + SLICE_BUDGET_MS;
    while (next < rest.length && performance.now() < until) {
      const slice = rest.slice(next, next + SLICE_BLOCKS);
      next += slice.length;
      appending.current = true;
      try {
        const inserted = editor.transact((tr) => {
          tr.setMeta("addToHistory", false);
          // The user may have removed the block to follow; then the page's end will do.
          const anchor = editor.getBlock(after) ?? editor.document[editor.document.length - 1];
          return editor.insertBlocks(slice as never, anchor, "after");
        });
        after = inserted[inserted.length - 1].id;
      } finally {
        appending.current = false;
      }
    }
  }
  return true;
}

interface WorkspaceEditorProps {
  blocks: EditorBlock[];
  onReady: (editor: WikiEditor | null) => void;
  onChange: () => void;
  onSelectionChange: () => void;
  tools: Omit<EditorToolContext, "editor">;
}

export default function WorkspaceEditor({ blocks, onReady, onChange, onSelectionChange, tools }: WorkspaceEditorProps) {
  const first = blocks.length > FIRST_BLOCKS ? blocks.slice(0, FIRST_BLOCKS) : blocks;
  const editor = useCreateBlockNote({ schema: wikiEditorSchema, initialContent: first as never }) as WikiEditor;
  const ready = useRef(false);
  const appending = useRef(false);
  const editedEarly = useRef(false);
  useEffect(() => {
    let gone = false;
    const report = () => {
      ready.current = true;
      onReady(editor);
      // An edit made while the page was still arriving counts once it is whole.
      if (editedEarly.current) onChange();
    };
    if (blocks.length <= FIRST_BLOCKS) report();
    else {
      const after = blocks[FIRST_BLOCKS - 1].id ?? editor.document[FIRST_BLOCKS - 1].id;
      // An editor that failed to take the whole page never reports itself, so it is never saved.
      appendInSlices(editor, blocks.slice(FIRST_BLOCKS), after, () => gone, appending).then(
        (whole) => whole && report(),
        () => {},
      );
    }
    return () => {
      gone = true;
      onReady(null);
    };
    // The editor is built once per mount.
  }, [editor]);
  const changed = () => {
    if (appending.current) return;
    if (ready.current) onChange();
    else editedEarly.current = true;
  };

  return (
    <BlockNoteView
      editor={editor}
      theme="light"
      slashMenu={false}
      sideMenu={false}
      onChange={changed}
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
