// The one measure of patience of the browser flows: base waits, stretched
// on a slower machine by DIDURAZIV_TEST_TIME_SCALE (a factor, 1 by default).
// Flows wait for conditions; these are only the bounds of those waits.
function timeScale(): number {
  const text = process.env.DIDURAZIV_TEST_TIME_SCALE;
  if (text === undefined || text === "") return 1;
  const scale = Number(text);
  if (!Number.isFinite(scale) || scale <= 0) {
    throw new Error(`DIDURAZIV_TEST_TIME_SCALE must be a positive number, not "${text}"`);
  }
  return scale;
}

export const TIME_SCALE = timeScale();

/** `baseMs` on this machine. */
export function scaledMs(baseMs: number): number {
  return Math.round(baseMs * TIME_SCALE);
}

/** How long a flow waits for something to be shown, answered or written. */
export const SHOWN_WITHIN_MS = scaledMs(20_000);
/** How long `serve` or a `call` may take to start and answer. */
export const STARTED_WITHIN_MS = scaledMs(20_000);
/** The bound of one whole test, and of one hook. */
export const TEST_WITHIN_MS = scaledMs(120_000);
export const HOOK_WITHIN_MS = scaledMs(60_000);
