// What only an open page needs: the Markdown reader (with its parser) and the
// read view's renderer (with code highlighting and formulas). The first page
// fetches them beside its own requests and waits for them; the first screen
// neither carries them nor evaluates them before the page list is drawn.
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
