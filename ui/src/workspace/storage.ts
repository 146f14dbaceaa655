// Layout choices kept in the webview's local storage between runs. Reads
// never fail: storage may be refused or hold anything, and a bad value gives
// the default.

export const storageKeys = Object.freeze({
  sidebarOpen: "wiki.sidebar.open",
  pageTreeOpen: "wiki.sidebar.pageListOpen",
  workflowPanelOpen: "wiki.sidebar.workflowOpen",
  askPanelOpen: "wiki.sidebar.askOpen",
  graphZoom: "wiki.graph.zoom",
  graphPan: "wiki.graph.pan",
});

export const GRAPH_ZOOM_MIN = 0.55;
export const GRAPH_ZOOM_MAX = 2.2;

export interface GraphPan {
  x: number;
  y: number;
}

export interface StoredLayout {
  sidebarOpen: boolean;
  pageTreeOpen: boolean;
  workflowPanelOpen: boolean;
  askPanelOpen: boolean;
  graphZoom: number;
  graphPan: GraphPan;
}

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

function read(storage: Storage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** Open unless the stored text is exactly "false". */
export function readFlag(text: string | null): boolean {
  return text !== "false";
}

export function readZoom(text: string | null): number {
  if (text === null) return 1;
  const value = Number(text.trim() === "" ? NaN : text);
  if (!Number.isFinite(value)) return 1;
  return Math.min(GRAPH_ZOOM_MAX, Math.max(GRAPH_ZOOM_MIN, value));
}

export function readPan(text: string | null): GraphPan {
  if (text === null) return { x: 0, y: 0 };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { x: 0, y: 0 };
  }
  const record = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const coordinate = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  return { x: coordinate(record.x), y: coordinate(record.y) };
}

export function readStoredLayout(storage: Storage = window.localStorage): StoredLayout {
  return {
    sidebarOpen: readFlag(read(storage, storageKeys.sidebarOpen)),
    pageTreeOpen: readFlag(read(storage, storageKeys.pageTreeOpen)),
    workflowPanelOpen: readFlag(read(storage, storageKeys.workflowPanelOpen)),
    askPanelOpen: readFlag(read(storage, storageKeys.askPanelOpen)),
    graphZoom: readZoom(read(storage, storageKeys.graphZoom)),
    graphPan: readPan(read(storage, storageKeys.graphPan)),
  };
}

export function writeStoredLayout(layout: StoredLayout, storage: Storage = window.localStorage): void {
  const entries: [string, string][] = [
    [storageKeys.sidebarOpen, String(layout.sidebarOpen)],
    [storageKeys.pageTreeOpen, String(layout.pageTreeOpen)],
    [storageKeys.workflowPanelOpen, String(layout.workflowPanelOpen)],
    [storageKeys.askPanelOpen, String(layout.askPanelOpen)],
    [storageKeys.graphZoom, String(layout.graphZoom)],
    [storageKeys.graphPan, JSON.stringify(layout.graphPan)],
  ];
  for (const [key, value] of entries) {
    try {
      storage.setItem(key, value);
    } catch {
      // Without storage the layout is simply not remembered.
    }
  }
}
