// The editor turns a typed web address into a link when a space follows it.
// Its address scanner is built on first use, which would be the first space
// typed on a page: tens of milliseconds inside one keystroke. It is built
// while the page is idle instead; once built, warming it again costs nothing.
import { tokenize } from "linkifyjs";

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

/** Builds the scanner once the page is idle; the returned function cancels that. */
export function warmLinkDetection(): () => void {
  return whenIdle(() => void tokenize(""));
}
