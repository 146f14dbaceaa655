// What only an open page needs: the Markdown reader (with its parser) and the
// read view's renderer (with code highlighting and formulas). They load with
// the first page opened, beside its first requests, so the first screen (the
// shell, the page list) starts without them.
type PageModules = {
  toBlocks: typeof import("../dialect/toBlocks");
  readView: typeof import("../readView/renderReadView");
};

let loading: Promise<PageModules> | null = null;
let loaded: PageModules | null = null;

export function loadPageModules(): Promise<PageModules> {
  loading ??= Promise.all([import("../dialect/toBlocks"), import("../readView/renderReadView")]).then(
    ([toBlocks, readView]) => (loaded = { toBlocks, readView }),
    (error) => {
      // A failed load is tried again by the next page opened.
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The modules once loaded, else null. */
export function pageModules(): PageModules | null {
  return loaded;
}
