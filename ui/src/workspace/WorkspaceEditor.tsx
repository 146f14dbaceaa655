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
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { appendInSlices } from "../editor/appendInSlices";
import { createWikiEditor } from "../editor/createWikiEditor";
import type { WikiEditor } from "../editor/schema";
import { dropStillMouseMoves } from "../editor/stillPointer";
import { warmTyping } from "../editor/warmTyping";
import { WikiSideMenuController } from "../editor/WikiSideMenuController";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import { EditorSuggestionMenus } from "../editorTools/WikiSuggestionMenus";

/** Blocks the editor is built with; a first screen and more. */
const FIRST_BLOCKS = 40;

interface WorkspaceEditorProps {
  blocks: EditorBlock[];
  sourceById: SourceMap;
  onReady: (editor: WikiEditor | null) => void;
  onChange: () => void;
  onSelectionChange: () => void;
  tools: Omit<EditorToolContext, "editor">;
}

type Built = { editor: WikiEditor } | { failure: unknown };

const asError = (failure: unknown) => (failure instanceof Error ? failure : new Error(String(failure)));

/**
 * Builds the editor once per mount, in a task of its own, and draws it once
 * built: building and drawing it in one task held the page up for over a
 * tenth of a second on a long page. The workspace mounts a new editor for
 * every page load.
 */
export default function WorkspaceEditor(props: WorkspaceEditorProps) {
  const [built, setBuilt] = useState<Built | null>(null);
  useEffect(() => {
    const { blocks, sourceById } = props;
    const build = setTimeout(() => {
      try {
        setBuilt({ editor: createWikiEditor(blocks.length > FIRST_BLOCKS ? blocks.slice(0, FIRST_BLOCKS) : blocks, sourceById) });
      } catch (failure) {
        setBuilt({ failure });
      }
    }, 0);
    return () => clearTimeout(build);
    // The page is the one this editor was mounted for.
  }, []);
  if (built === null) return null;
  // A page the editor cannot take is thrown to the panel's boundary, which shows it as text.
  if ("failure" in built) throw asError(built.failure);
  return <PageEditor {...props} editor={built.editor} />;
}

function PageEditor({
  editor,
  blocks,
  sourceById,
  onReady,
  onChange,
  onSelectionChange,
  tools,
}: WorkspaceEditorProps & { editor: WikiEditor }) {
  const ready = useRef(false);
  const appending = useRef(false);
  const editedEarly = useRef(false);
  // A page the editor cannot take whole is thrown to the panel's boundary, which shows it as text.
  const [failure, setFailure] = useState<unknown>(null);
  if (failure !== null) throw asError(failure);
  // Keeps the side menu hidden while the user types under a resting pointer.
  useEffect(() => dropStillMouseMoves(), []);
  useEffect(() => {
    let gone = false;
    let stopWarming = () => {};
    const report = () => {
      ready.current = true;
      onReady(editor);
      // An edit made while the page was still arriving counts once it is whole.
      if (editedEarly.current) onChange();
      // Only once the page is whole: warming in the idle moments between its slices would hold them up.
      stopWarming = warmTyping(editor);
    };
    if (blocks.length <= FIRST_BLOCKS) report();
    else {
      const after = blocks[FIRST_BLOCKS - 1].id ?? editor.document[FIRST_BLOCKS - 1].id;
      // Until the page is whole the editor is not reported, so a part of it is never saved.
      appendInSlices(editor, blocks.slice(FIRST_BLOCKS), sourceById, after, () => gone, appending).then(
        (whole) => whole && report(),
        (error) => gone || setFailure(error),
      );
    }
    return () => {
      gone = true;
      stopWarming();
      onReady(null);
    };
    // The editor is built once per mount.
  }, [editor]);
  const reportChange = useRef(onChange);
  reportChange.current = onChange;
  // Listening from the moment the editor is drawn, before any other task can
  // edit it: the view's own listener comes a task later, and an edit made in
  // between would be lost.
  useLayoutEffect(
    () =>
      editor.onChange(() => {
        if (appending.current) return;
        if (ready.current) reportChange.current();
        else editedEarly.current = true;
      }),
    [editor],
  );

  return (
    <BlockNoteView
      editor={editor}
      theme="light"
      slashMenu={false}
      sideMenu={false}
      onSelectionChange={onSelectionChange}
    >
      <WikiSideMenuController />
      <EditorSuggestionMenus tools={{ ...tools, editor }} />
    </BlockNoteView>
  );
}
