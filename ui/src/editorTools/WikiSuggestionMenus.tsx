// The editor's four suggestion menus: "/" for blocks, "[[" for pages, "(("
// for blocks of the open page and "#" for tags. Rendered inside the editor
// view, whose own slash menu is turned off.
import { filterSuggestionItems, insertOrUpdateBlock } from "@blocknote/core";
import { getDefaultReactSlashMenuItems, SuggestionMenuController, useBlockNoteEditor } from "@blocknote/react";
import { useEffect } from "react";
import type { WikiEditor } from "../editor/schema";
import { wikiSlashItems, writableDefaultItems } from "./slashItems";
import { blockItems, pageItems, tagItems } from "./suggestionItems";
import { createSuggestionTarget } from "./suggestions";
import { knownTags } from "./tags";
import { registerMidLineTriggers } from "./midLineTriggers";
import type { EditorToolContext } from "./editorToolContext";
import { editorTools, type EditorTools } from "./editorTools";

const TRIGGERS = ["/", "[[", "((", "#"] as const;

/** The menus over the workspace's tool context. */
export function EditorSuggestionMenus({ tools }: { tools: EditorToolContext }) {
  return <WikiSuggestionMenus tools={editorTools(tools)} />;
}

function WikiSuggestionMenus({ tools }: { tools: EditorTools }) {
  const editor = useBlockNoteEditor() as unknown as WikiEditor;

  // A menu opened by typing takes its completion to the block being typed in.
  const store = tools.context.suggestionBlockId;
  useEffect(() => {
    const target = createSuggestionTarget(store);
    const shown = new Map<string, boolean>();
    const stops = TRIGGERS.map((trigger) =>
      editor.suggestionMenus.onUpdate(trigger, (state) => {
        if (state.show && !shown.get(trigger)) target.menuShown();
        shown.set(trigger, state.show);
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [editor, store]);

  useEffect(() => registerMidLineTriggers(editor), [editor]);

  const complete = tools.completeSuggestion;
  return (
    <>
      <SuggestionMenuController
        triggerCharacter="/"
        getItems={async (query) => {
          const wiki = wikiSlashItems(tools.t, {
            insertOrUpdate: (block) => insertOrUpdateBlock(editor, block as never),
            openTriggerMenu: tools.openTriggerMenu,
            attachImage: () => void tools.attachImageFromDialog(),
          });
          return filterSuggestionItems([...wiki, ...writableDefaultItems(getDefaultReactSlashMenuItems(editor))], query);
        }}
      />
      <SuggestionMenuController
        triggerCharacter="[["
        getItems={async (query) => pageItems(tools.context.pages, query, tools.t, complete)}
      />
      <SuggestionMenuController
        triggerCharacter="(("
        getItems={async (query) => blockItems(tools.context.outlineBlocks, query, tools.t, complete)}
      />
      <SuggestionMenuController
        triggerCharacter="#"
        getItems={async (query) => {
          const { outlineBlocks, pageText, editorText } = tools.context;
          return tagItems(knownTags(outlineBlocks, pageText, editorText.now()), query, tools.t, complete);
        }}
      />
    </>
  );
}
