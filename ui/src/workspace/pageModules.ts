// What only an open page needs: the Markdown reader (with its parser) and the
// read view's renderer (with code highlighting and
// formulas). The workspace fetches them beside its first requests and the
// first page waits for them; the first screen neither carries nor waits for them.
type PageModules = {
  convert: typeof import("./convertOnThisThread");
  readView: typeof import("../readView/renderReadView");
};

let loading: Promise<PageModules> | null = null;
let loaded: PageModules | null = null;

export function loadPageModules(): Promise<PageModules> {
  loading ??= Promise.all([import("./convertOnThisThread"), import("../readView/renderReadView")]).then(
    ([convert, readView]) => (loaded = { convert, readView }),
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
