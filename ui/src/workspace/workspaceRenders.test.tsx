// A change to one part of the workspace state renders again only the panels
// that read that part. Each panel below is wrapped in a render counter; the
// whole screen runs against the shared fake back end.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ComponentType } from "react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import { fakeBackEnd, pageRecord, startAnswers } from "../testing/fakeBackEnd";
import { stand } from "./standInEditor";
import { WikiWorkspace } from "./WikiWorkspace";

const counter = vi.hoisted(() => {
  const renders = new Map<string, number>();
  return {
    renders,
    /** The component, counting each time it renders. */
    counted: async <P extends object>(name: string, Real: ComponentType<P>) => {
      const { createElement } = await import("react");
      return (props: P) => {
        renders.set(name, (renders.get(name) ?? 0) + 1);
        return createElement(Real, props);
      };
    },
  };
});

vi.mock("./WorkspaceEditor", async () => {
  const standIn = await import("./standInEditor");
  return { ...standIn, default: await counter.counted("editor", standIn.default) };
});
vi.mock("./PageTreePanel", async (original) => {
  const real = await original<typeof import("./PageTreePanel")>();
  return { ...real, PageTreePanel: await counter.counted("page tree", real.PageTreePanel) };
});
vi.mock("./SearchResults", async (original) => {
  const real = await original<typeof import("./SearchResults")>();
  return { ...real, SearchResults: await counter.counted("search results", real.SearchResults) };
});
vi.mock("../graph/GraphPanel", async (original) => {
  const real = await original<typeof import("../graph/GraphPanel")>();
  return { ...real, GraphPanel: await counter.counted("graph", real.GraphPanel) };
});
vi.mock("../health/HealthPanelView", async (original) => {
  const real = await original<typeof import("../health/HealthPanelView")>();
  return { ...real, HealthPanelView: await counter.counted("health", real.HealthPanelView) };
});

const panels = ["page tree", "search results", "graph", "health", "editor"] as const;
type Panel = (typeof panels)[number];

const countsNow = () => Object.fromEntries(panels.map((name) => [name, counter.renders.get(name) ?? 0]));

/** The workspace with a page open, the graph shown and search results listed. */
async function workspaceWithEverythingShown() {
  const backEnd = fakeBackEnd({
    ...startAnswers(),
    wiki_list_pages: () => [pageRecord("pages/a.md"), pageRecord("pages/b.md")],
    wiki_read: () => "# Aye ^b-aaaaaaaa\n",
    wiki_outline: ({ page }) => ({ block: null, children: [], page }),
    wiki_get_page: ({ page }) => pageRecord(String(page)),
    wiki_graph: () => ({ nodes: [{ id: "pages/a.md", label: "Aye", kind: "page" }], edges: [] }),
    wiki_search_unified: () => ({ pages: [pageRecord("pages/b.md")], blocks: [], has_more: false, limit: 50, next_limit: 100 }),
  });
  render(
    <I18nextProvider i18n={i18n}>
      <WikiWorkspace client={backEnd.client} />
    </I18nextProvider>,
  );
  await screen.findByTestId("stand-in-editor");
  fireEvent.click(screen.getByTestId("wiki-view-tab-graph"));
  await screen.findByTestId("wiki-graph-summary");
  fireEvent.change(screen.getByTestId("wiki-search-input"), { target: { value: "bee" } });
  fireEvent.click(screen.getByTestId("wiki-search-button"));
  await screen.findByTestId("wiki-search-results");
  // Every panel is on screen, so a panel left alone is one that did not render.
  for (const name of panels) expect(counter.renders.get(name) ?? 0).toBeGreaterThan(0);
}

beforeEach(async () => {
  window.localStorage.clear();
  counter.renders.clear();
  await i18n.changeLanguage("en");
});

afterEach(cleanup);

const changes: { part: string; change: () => Promise<void>; rendered: Panel[] }[] = [
  {
    part: "search (the search text)",
    change: async () => {
      fireEvent.change(screen.getByTestId("wiki-search-input"), { target: { value: "bees" } });
      await waitFor(() => expect((screen.getByTestId("wiki-search-input") as HTMLInputElement).value).toBe("bees"));
    },
    rendered: ["search results"],
  },
  {
    part: "page session (unsaved edits)",
    change: async () => {
      act(() => {
        stand.document[0] = { ...stand.document[0], content: "Edited" };
        stand.onChange();
      });
      await screen.findByTestId("wiki-unsaved-badge");
    },
    rendered: [],
  },
];

it.each(changes)("a change in $part renders again only the panels that read it", async ({ change, rendered }) => {
  await workspaceWithEverythingShown();
  const before = countsNow();
  await change();
  const after = countsNow();
  for (const name of panels) {
    if (rendered.includes(name)) expect(after[name], name).toBeGreaterThan(before[name]);
    else expect(after[name], name).toBe(before[name]);
  }
});
