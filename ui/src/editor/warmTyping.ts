// What the first keystrokes on a page would otherwise build, built while the
// page is idle. The editor turns a typed web address into a link when a
// space follows it, and its address scanner is built on first use: the first
// space typed. ProseMirror reads each keystroke back from the page through
// a parser of the editor's schema, built and first run on the first key.
// Each would be tens of milliseconds inside one keystroke; once built,
// warming again costs nothing.
import { DOMParser } from "@tiptap/pm/model";
import { tokenize } from "linkifyjs";
import type { WikiEditor } from "./schema";

const whenIdle: (run: () => void) => () => void =
  typeof requestIdleCallback === "function"
    ? (run) => {
        const id = requestIdleCallback(run);
        return () => cancelIdleCallback(id);
      }
    : (run) => {
        const id = setTimeout(run, 0);
        return () => clearTimeout(id);
      };

/** A paragraph as the editor draws one, read back as a keystroke is. */
function warmKeystrokeParser(editor: WikiEditor): void {
  const paragraph = document.createElement("p");
  paragraph.textContent = "warm";
  DOMParser.fromSchema(editor.pmSchema).parseSlice(paragraph);
}

/** Builds both once the page is idle; the returned function cancels that. */
export function warmTyping(editor: WikiEditor): () => void {
  return whenIdle(() => {
    tokenize("");
    warmKeystrokeParser(editor);
  });
}
