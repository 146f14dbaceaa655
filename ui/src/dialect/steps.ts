// Work that may pause: a generator yields wherever it can be stopped, and a
// runner drains it at once or in slices between the page's other tasks, so a
// long page never holds the page's one thread for long.

export type Steps<T> = Generator<void, T, undefined>;

/** Time a slice may run before the page gets its turn; a slice ends at the first step past it. */
const SLICE_MS = 25;

export function runSteps<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/**
 * The next task of the page's event loop. A message, not an idle callback a
 * busy page may never call, and not a timer, which the browser holds back to
 * 4 ms once timers nest.
 */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel === "undefined") return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Runs `steps` in slices; null when `cancelled` answers true between two of them. */
export async function runStepsInSlices<T>(steps: Steps<T>, cancelled: () => boolean): Promise<T | null> {
  for (;;) {
    await nextTask();
    if (cancelled()) return null;
    const until = performance.now() + SLICE_MS;
    do {
      const step = steps.next();
      if (step.done) return step.value;
    } while (performance.now() < until);
  }
}
