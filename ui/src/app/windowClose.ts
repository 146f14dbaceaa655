// Closing the window and restarting never drop unsaved text: both ask the
// workspace's unsaved-changes guard first. The window manager's close reaches
// the page through the function registered here, which the shell calls
// before it lets the window go.
import { useEffect, useRef } from "react";
import { shell } from "../shell";

/** The workspace's guard: true when the editor content may be dropped. */
export type DiscardGuard = () => Promise<boolean>;

/** Where the workspace puts its guard while it is shown. */
export interface GuardSlot {
  current: DiscardGuard | null;
}

/** The name under which the shell finds the page's close function. */
export const CLOSE_FUNCTION = "__DIDURAZIV_CLOSE__";

declare global {
  interface Window {
    [CLOSE_FUNCTION]?: () => boolean;
  }
}

export function useWindowClose(onError: (error: unknown) => void) {
  const guard = useRef<DiscardGuard | null>(null);
  const asking = useRef(false);
  const mayDropEdits = () => (guard.current === null ? Promise.resolve(true) : guard.current());

  /** Asks once at a time: a close while the question is up adds nothing, its answer decides. */
  const close = async () => {
    if (asking.current) return;
    asking.current = true;
    try {
      if (await mayDropEdits()) await shell.close();
    } catch (error) {
      onError(error);
    } finally {
      asking.current = false;
    }
  };

  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    // True tells the shell that the page takes the close over.
    window[CLOSE_FUNCTION] = () => {
      void latest.current();
      return true;
    };
    return () => {
      delete window[CLOSE_FUNCTION];
    };
  }, []);

  return { guard: guard as GuardSlot, close, mayDropEdits };
}
