// Which view is shown, and which parts of the sidebar are open.
import { definePart } from "./part";

export type View = "editor" | "read" | "graph" | "review";

export interface LayoutState {
  view: View;
  sidebarOpen: boolean;
  pageTreeOpen: boolean;
  expandedDirs: ReadonlySet<string>;
}

export const layoutState = definePart(
  "layout",
  (): LayoutState => ({ view: "editor", sidebarOpen: true, pageTreeOpen: true, expandedDirs: new Set() }),
);

export const useLayoutPart = layoutState.useStore;
export const useLayout = layoutState.useFields;
