// Operations of the desktop shell itself: the file-open dialog, the
// clipboard, the window buttons and the address of a local file. They travel
// as built-in "plugin:" commands on the same channel as the application's
// own commands; `diduraziv serve` answers them with a scripted stand-in.
import { invoke, sendBytes, type Invoke, type SendBytes } from "./ipc";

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
type DialogAnswer = string | string[] | null | { pick: string };

/** A path the back end can read, or, in a plain browser, the file itself. */
export type PickedFile = string | File;

/** `diduraziv serve`'s answer when no test scripted one: the browser's own file input picks. */
function wantsBrowserPick(answer: DialogAnswer): boolean {
  return typeof answer === "object" && answer !== null && !Array.isArray(answer) && answer.pick === "browser";
}

/** One file from the browser's file input; null when the user cancels. */
function pickInBrowser(filters: DialogFilter[]): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = filters.flatMap((f) => f.extensions.map((e) => "." + e)).join(",");
    input.hidden = true;
    const settle = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => settle(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => settle(null), { once: true });
    document.body.append(input);
    input.click();
  });
}

export function firstPath(answer: DialogAnswer): string | null {
  if (Array.isArray(answer)) return answer.length > 0 ? answer[0] : null;
  return typeof answer === "string" ? answer : null;
}

export function createShell(send: Invoke, upload: SendBytes = sendBytes) {
  const windowCall = (operation: string) =>
    send<null>(`plugin:window|${operation}`, { label: WINDOW_LABEL });
  return {
    /** One file, optionally narrowed by filters; null when none was chosen. */
    openFile: async (filters: DialogFilter[] = []): Promise<PickedFile | null> => {
      const options = Object.freeze({ multiple: false, directory: false, filters });
      const answer = await send<DialogAnswer>("plugin:dialog|open", { options });
      return wantsBrowserPick(answer) ? pickInBrowser(filters) : firstPath(answer);
    },
    /**
     * Runs `use` with a path the back end can read: the chosen path, or a
     * browser's file uploaded to `diduraziv serve`, discarded afterwards.
     */
    withPath: async <T>(chosen: PickedFile, use: (path: string) => Promise<T>): Promise<T> => {
      if (typeof chosen === "string") return use(chosen);
      const path = await upload<string>("serve_upload", chosen, { name: chosen.name });
      try {
        return await use(path);
      } finally {
        await send<null>("serve_discard_upload", { path }).catch(() => undefined);
      }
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
