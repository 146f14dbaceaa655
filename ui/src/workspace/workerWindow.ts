// The page modules read the page's address from `window`; in a worker, its
// own location stands in (same origin and scheme as the page). Imported first.
const scope = globalThis as { window?: unknown };
scope.window ??= globalThis;
