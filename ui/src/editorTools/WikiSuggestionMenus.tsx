// The editor's four suggestion menus: "/" for blocks, "[[" for pages, "(("
// for blocks of the open page and "#" for tags. Rendered inside the editor
// view, whose own slash menu is turned off.
import { filterSuggestionItems, insertOrUpdateBlock } from "@blocknote/core";
import { getDefaultReactSlashMenuItems, SuggestionMenuController, useBlockNoteEditor } from "@blocknote/react";
import { useEffect } from "react";
import type { WikiEditor } from "../editor/schema";
import { wikiSlashItems, writableDefaultItems } from "./slashItems";
import { blockItems, pageItems, tagItems } from "./suggestionItems";
import { knownTags } from "./tags";
import type { EditorTools } from "./useEditorTools";

const TRIGGERS = ["/", "[[", "((", "#"] as const;

export function WikiSuggestionMenus({ tools }: { tools: EditorTools }) {
  const editor = useBlockNoteEditor() as unknown as WikiEditor;

  // A menu opened by typing takes its completion to the block being typed in.
  useEffect(() => {
    const shown = new Map<string, boolean>();
    const stops = TRIGGERS.map((trigger) =>
      editor.suggestionMenus.onUpdate(trigger, (state) => {
        if (state.show && !shown.get(trigger)) tools.suggestionMenuShown();
        shown.set(trigger, state.show);
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [editor, tools]);

  const complete = tools.completeSuggestion;
  return (
    <>
      <SuggestionMenuController
        triggerCharacter="/"
        getItems={async (query) => {
          const { t } = tools.props();
          const wiki = wikiSlashItems(t, {
            insertOrUpdate: (block) => insertOrUpdateBlock(editor, block as never),
            openTriggerMenu: tools.openTriggerMenu,
            attachImage: () => void tools.attachImageFromDialog(),
          });
          return filterSuggestionItems([...wiki, ...writableDefaultItems(getDefaultReactSlashMenuItems(editor))], query);
        }}
      />
      <SuggestionMenuController
        triggerCharacter="[["
        getItems={async (query) => pageItems(tools.props().pages, query, tools.props().t, complete)}
      />
      <SuggestionMenuController
        triggerCharacter="(("
        getItems={async (query) => blockItems(tools.props().outlineBlocks, query, tools.props().t, complete)}
      />
      <SuggestionMenuController
        triggerCharacter="#"
        getItems={async (query) => {
          const { outlineBlocks, pageText, currentMarkdown, t } = tools.props();
          return tagItems(knownTags(outlineBlocks, pageText, currentMarkdown), query, t, complete);
        }}
      />
    </>
  );
}
