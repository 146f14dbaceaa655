import { describe, expect, it } from "vitest";
import { readStoredLayout, storageKeys, writeStoredLayout } from "./storage";

function storageOf(values: Record<string, string>) {
  const map = new Map(Object.entries(values));
  return { getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, value: string) => void map.set(key, value), map };
}

describe("the stored layout", () => {
  it.each([
    { stored: undefined, open: true },
    { stored: "false", open: false },
    { stored: "False", open: true },
    { stored: "0", open: true },
    { stored: "", open: true },
    { stored: "true", open: true },
  ])("a panel flag stored as $stored is open: $open", ({ stored, open }) => {
    const values = stored === undefined ? {} : Object.fromEntries(Object.values(storageKeys).map((key) => [key, stored]));
    const layout = readStoredLayout(storageOf(values));
    expect([layout.sidebarOpen, layout.pageTreeOpen, layout.workflowPanelOpen, layout.askPanelOpen]).toEqual([open, open, open, open]);
  });

  it.each([
    { stored: undefined, zoom: 1 },
    { stored: "5", zoom: 2.2 },
    { stored: "0.1", zoom: 0.55 },
    { stored: "1.5", zoom: 1.5 },
    { stored: "wide", zoom: 1 },
    { stored: "Infinity", zoom: 1 },
    { stored: "", zoom: 1 },
  ])("a zoom stored as $stored reads $zoom", ({ stored, zoom }) => {
    const layout = readStoredLayout(storageOf(stored === undefined ? {} : { [storageKeys.graphZoom]: stored }));
    expect(layout.graphZoom).toBe(zoom);
  });

  it.each([
    { stored: undefined, pan: { x: 0, y: 0 } },
    { stored: "not json", pan: { x: 0, y: 0 } },
    { stored: '{"x": 12.5, "y": -3}', pan: { x: 12.5, y: -3 } },
    { stored: '{"x": "12", "y": null}', pan: { x: 0, y: 0 } },
    { stored: '{"x": 4}', pan: { x: 4, y: 0 } },
    { stored: "[1, 2]", pan: { x: 0, y: 0 } },
    { stored: "null", pan: { x: 0, y: 0 } },
  ])("a pan stored as $stored reads $pan", ({ stored, pan }) => {
    const layout = readStoredLayout(storageOf(stored === undefined ? {} : { [storageKeys.graphPan]: stored }));
    expect(layout.graphPan).toEqual(pan);
  });

  it("reads defaults when storage refuses, and writes every value back under its key", () => {
    const refusing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    const layout = readStoredLayout(refusing);
    expect(layout).toEqual({
      sidebarOpen: true,
      pageTreeOpen: true,
      workflowPanelOpen: true,
      askPanelOpen: true,
      graphZoom: 1,
      graphPan: { x: 0, y: 0 },
    });
    expect(() => writeStoredLayout(layout, refusing)).not.toThrow();

    const storage = storageOf({});
    writeStoredLayout({ ...layout, sidebarOpen: false, graphZoom: 1.25, graphPan: { x: 1, y: 2 } }, storage);
    expect(Object.fromEntries(storage.map)).toEqual({
      "wiki.sidebar.open": "false",
      "wiki.sidebar.pageListOpen": "true",
      "wiki.sidebar.workflowOpen": "true",
      "wiki.sidebar.askOpen": "true",
      "wiki.graph.zoom": "1.25",
      "wiki.graph.pan": '{"x":1,"y":2}',
    });
  });
});
