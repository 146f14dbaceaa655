// The editor opens a two-character menu ("[[", "((") only where the pair is
// the first text of a block: it compares the typed character and the two
// before it with the pair. This plugin reads the one character before, so
// that a pair typed after other text opens its menu too, as typing it at
// the start does. Single-character triggers ("/", "#") need nothing.
import type { WikiEditor } from "../editor/schema";
import { Plugin, PluginKey } from "@tiptap/pm/state";

const MID_LINE_TRIGGERS = ["[[", "(("] as const;

const midLineTriggerKey = new PluginKey("wikiMidLineTriggers");

/** Adds the plugin to a shown editor; the function returned takes it out. */
export function registerMidLineTriggers(editor: WikiEditor): () => void {
  const tiptap = editor._tiptapEditor;
  tiptap.registerPlugin(midLineTriggerPlugin(editor.suggestionMenus.plugins[0]));
  return () => void tiptap.unregisterPlugin(midLineTriggerKey);
}

/** `menus` is the editor's suggestion-menu plugin: its state is set while a menu is open. */
function midLineTriggerPlugin(menus: Plugin): Plugin {
  return new Plugin({
    key: midLineTriggerKey,
    props: {
      handleTextInput(view, from, to, text) {
        const { state } = view;
        if (from !== to || state.selection.$from.parent.type.spec.code || menus.getState(state) !== undefined) {
          return false;
        }
        const before = from > 0 ? state.doc.textBetween(from - 1, from) : "";
        const trigger = MID_LINE_TRIGGERS.find((pair) => before + text === pair);
        if (trigger === undefined) return false;
        // As the editor does for a pair at a block's start: the text, then the menu.
        view.dispatch(state.tr.insertText(text));
        view.dispatch(view.state.tr.setMeta(menus, { triggerCharacter: trigger }).scrollIntoView());
        return true;
      },
    },
  });
}
