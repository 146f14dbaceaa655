// Operations of the desktop shell itself: the file-open dialog, the
// clipboard, the window buttons and the address of a local file. They travel
// as built-in "plugin:" commands on the same channel as the application's
// own commands; `diduraziv serve` answers them with a scripted stand-in.
import { invoke, type Invoke } from "./ipc";

/** The one window the application has. */
export const WINDOW_LABEL = "main";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Picking one image to attach to a page. */
export const IMAGE_FILTER: DialogFilter = Object.freeze({
  name: "Images",
  extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg"],
}) as DialogFilter;

/** The dialog answers a path, a list of paths, or nothing when cancelled. */
type DialogAnswer = string | string[] | null;

export function firstPath(answer: DialogAnswer): string | null {
  if (Array.isArray(answer)) return answer.length > 0 ? answer[0] : null;
  return typeof answer === "string" ? answer : null;
}

export function createShell(send: Invoke) {
  const windowCall = (operation: string) =>
    send<null>(`plugin:window|${operation}`, { label: WINDOW_LABEL });
  return {
    /** One file, optionally narrowed by filters; null when none was chosen. */
    openFile: async (filters: DialogFilter[] = []): Promise<string | null> => {
      const options = Object.freeze({ multiple: false, directory: false, filters });
      return firstPath(await send<DialogAnswer>("plugin:dialog|open", { options }));
    },
    writeClipboardText: (text: string) =>
      send<null>("plugin:clipboard-manager|write_text", { text }),
    startDragging: () => windowCall("start_dragging"),
    toggleMaximize: () => windowCall("toggle_maximize"),
    minimize: () => windowCall("minimize"),
    close: () => windowCall("close"),
  };
}

export type Shell = ReturnType<typeof createShell>;

export const shell: Shell = createShell(invoke);

/** An address under which the webview may load a local file as an image. */
export function assetUrl(path: string): string {
  return "asset://localhost/" + encodeURIComponent(path);
}
