// The graph view's operations on the workspace state, against a back end
// whose answers the test releases in any order.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { i18n } from "../i18n";
import { fakeBackEnd, pageRecord } from "../testing/fakeBackEnd";
import { useBanners } from "../workspace/state/bannersState";
import { useGraphViewState } from "../workspace/state/graphViewState";
import { useLayout } from "../workspace/state/layoutState";
import { usePageSession } from "../workspace/state/pageSession";
import { createWorkspaceParts, WorkspacePartsProvider, type WorkspaceParts } from "../workspace/state/WorkspaceParts";
import { usePageLifecycle } from "../workspace/usePageLifecycle";
import { GraphTab } from "./GraphTab";
import { useGraphView, type GraphView } from "./useGraphView";

const node = (id: string, kind: string, label = id) => ({ id, label, kind, verification: null, review_risk: false });
const link = (source: string, target: string, kind = "page_link", src_block_id: string | null = null) => ({
  source,
  target,
  kind,
  raw_text: `[[${target}]]`,
  src_block_id,
  src_page: null,
  src_line: null,
});

const wholeWiki = {
  nodes: [node("pages/a.md", "page", "Aye"), node("pages/b.md", "page", "Bee"), node("c", "target")],
  edges: [link("pages/a.md", "pages/b.md"), link("pages/b.md", "c")],
};
const aroundA = {
  nodes: [node("pages/a.md", "page", "Aye"), node("b-mathaaaa", "math", "$$ a^2 $$"), node("b-mathbbbb", "math", "b")],
  edges: [link("pages/a.md", "b-mathaaaa", "contains"), link("pages/a.md", "b-mathbbbb", "contains")],
};

// Commands in `holding` wait until the test settles them; the others answer at once.
function backEnd() {
  return fakeBackEnd({
    wiki_graph: () => wholeWiki,
    wiki_neighbors: () => aroundA,
    wiki_get_block: ({ id }) => ({ id, page_id: "pages/a.md", kind: "math", content: `$$ ${id} $$` }),
    wiki_read: () => "# Aye ^b-aaaaaaaa\n",
    wiki_outline: ({ page }) => ({ block: null, children: [], page }),
    wiki_list_attachments: () => [],
    wiki_get_page: ({ page }) => pageRecord(String(page), { title: "Aye" }),
  });
}

/** The setters the tests drive, each on its part. */
const settersOf = (parts: WorkspaceParts) => ({
  setSelectedPage: parts.session.setSelectedPage,
  setErrorMessage: parts.banners.setErrorMessage,
  setGraphFocusId: parts.graph.setGraphFocusId,
  setPages: parts.listing.setPages,
});

type Harness = { view: GraphView; set: ReturnType<typeof settersOf> };

function Workspace({ client, expose }: { client: ReturnType<typeof backEnd>["client"]; expose: { current?: GraphView } }) {
  const page = usePageLifecycle(client);
  const view = useGraphView(client, page);
  expose.current = view;
  const { errorMessage } = useBanners("errorMessage");
  const { view: shown } = useLayout("view");
  const { graphFocusId } = useGraphViewState("graphFocusId");
  const { selectedPage } = usePageSession("selectedPage");
  return (
    <>
      {errorMessage !== null && <div role="alert">{errorMessage}</div>}
      <span data-testid="view">{shown}</span>
      <span data-testid="focus">{graphFocusId ?? ""}</span>
      <span data-testid="opened">{selectedPage ?? ""}</span>
      {shown === "graph" && <GraphTab view={view} client={client} />}
    </>
  );
}

function renderWorkspace(fake: ReturnType<typeof backEnd>) {
  const parts = createWorkspaceParts();
  const expose: { current?: GraphView } = {};
  render(
    <I18nextProvider i18n={i18n}>
      <WorkspacePartsProvider parts={parts}>
        <Workspace client={fake.client} expose={expose} />
      </WorkspacePartsProvider>
    </I18nextProvider>,
  );
  const set = settersOf(parts);
  return (): Harness => ({ view: expose.current!, set });
}

const drawnNodes = () => screen.queryAllByTestId("wiki-graph-node").map((n) => n.getAttribute("data-node-id"));
const focus = () => screen.getByTestId("focus").textContent;
const alert = () => screen.queryByRole("alert")?.textContent ?? null;

beforeEach(async () => {
  window.localStorage.clear();
  await i18n.changeLanguage("en");
});

afterEach(cleanup);

describe("loading the graph", () => {
  it("shows the whole wiki with the selected page focused", async () => {
    const fake = backEnd();
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    await act(() => harness().view.openGraph("global"));
    expect(screen.getByTestId("view").textContent).toBe("graph");
    expect(drawnNodes().sort()).toEqual(["c", "pages/a.md", "pages/b.md"]);
    expect(screen.getByTestId("wiki-graph-summary").textContent).toBe("Global / 3 nodes / 2 refs");
    expect(focus()).toBe("pages/a.md");
    expect(screen.getAllByTestId("wiki-graph-edge-row")).toHaveLength(2);
  });

  it.each([
    { name: "the whole wiki", command: "wiki_graph", mode: "global", text: "Load graph failed: sqlite error: busy" },
    { name: "a page's neighbourhood", command: "wiki_neighbors", mode: "page", text: "Load graph neighbors failed: sqlite error: busy" },
  ] as const)("names the failed load of $name and keeps the graph shown", async ({ command, mode, text }) => {
    const fake = backEnd();
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    await act(() => harness().view.openGraph("global"));
    const before = drawnNodes();
    fake.answers[command] = () => {
      throw "sqlite error: busy";
    };
    await act(() => harness().view.openGraph(mode));
    expect(alert()).toBe(text);
    expect(drawnNodes()).toEqual(before);
    // The next load that works takes the banner away.
    fake.answers[command] = command === "wiki_graph" ? () => wholeWiki : () => aroundA;
    await act(() => harness().view.openGraph(mode));
    expect(alert()).toBeNull();
  });

  it("keeps another operation's banner when a graph load starts", async () => {
    const fake = backEnd();
    const harness = renderWorkspace(fake);
    act(() => harness().set.setErrorMessage("Save failed: disk full"));
    await act(() => harness().view.openGraph("global"));
    expect(alert()).toBe("Save failed: disk full");
  });

  it("stores only the load started last, whichever answers last", async () => {
    const fake = backEnd();
    fake.holding.add("wiki_graph").add("wiki_neighbors");
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    act(() => void harness().view.openGraph("global"));
    act(() => void harness().view.openGraph("page"));
    await act(async () => fake.take("wiki_neighbors").resolve(aroundA));
    await act(async () => fake.take("wiki_graph").resolve(wholeWiki));
    expect(drawnNodes().sort()).toEqual(["b-mathaaaa", "b-mathbbbb", "pages/a.md"]);
    expect(screen.getByTestId("wiki-graph-summary").textContent).toBe("pages/a.md / 3 nodes / 2 refs");
    // A late failure of the earlier load says nothing either.
    act(() => void harness().view.openGraph("global"));
    act(() => void harness().view.openGraph("page"));
    await act(async () => fake.take("wiki_neighbors").resolve(aroundA));
    await act(async () => fake.take("wiki_graph").reject("late failure"));
    expect(alert()).toBeNull();
  });

  it("keeps a focus chosen while the load ran", async () => {
    const fake = backEnd();
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    await act(() => harness().view.openGraph("global"));
    fake.holding.add("wiki_graph");
    act(() => void harness().view.openGraph("global"));
    fireEvent.click(document.querySelector('[data-node-id="pages/b.md"]')!);
    await act(async () => fake.take("wiki_graph").resolve(wholeWiki));
    expect(focus()).toBe("pages/b.md");
  });

  it("opens at a reference: the block focused, the target as query and its edge selected", async () => {
    const fake = backEnd();
    fake.answers.wiki_neighbors = () => ({
      nodes: [node("b-srcblock", "paragraph"), node("pages/b.md", "page")],
      edges: [link("b-srcblock", "other", "page_link", "b-srcblock"), link("b-srcblock", "pages/b.md", "page_link", "b-srcblock")],
    });
    const harness = renderWorkspace(fake);
    await act(() => harness().view.openGraphAtReference("b-srcblock", "pages/b.md"));
    expect(screen.getByTestId("view").textContent).toBe("graph");
    expect(focus()).toBe("b-srcblock");
    expect((screen.getByTestId("wiki-graph-search") as HTMLInputElement).value).toBe("pages/b.md");
    const selected = screen.getByTestId("wiki-graph-selected-edge");
    expect(within(selected).getByText("to pages/b.md")).toBeTruthy();
    expect(screen.getByTestId("wiki-graph-summary").textContent).toBe("selected block / 2 nodes / 1 refs");
  });
});

describe("the focused block", () => {
  it("drops a late answer for an earlier focus", async () => {
    const fake = backEnd();
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    await act(() => harness().view.openGraph("page"));
    fake.holding.add("wiki_get_block");
    act(() => harness().set.setGraphFocusId("b-mathaaaa"));
    act(() => harness().set.setGraphFocusId("b-mathbbbb"));
    await act(async () => fake.take("wiki_get_block").resolve({ id: "b-mathaaaa", kind: "math", content: "$$ wrong $$" }));
    await act(async () => fake.take("wiki_get_block").resolve({ id: "b-mathbbbb", kind: "math", content: "$$ right $$" }));
    const preview = screen.getByTestId("wiki-graph-formula-preview");
    expect(preview.textContent).toContain("right");
    expect(preview.textContent).not.toContain("wrong");
  });

  it("previews the node's label until its block arrives, and nothing for a failed fetch", async () => {
    const fake = backEnd();
    fake.answers.wiki_get_block = () => {
      throw "block not found: b-mathaaaa";
    };
    const harness = renderWorkspace(fake);
    act(() => harness().set.setSelectedPage("pages/a.md"));
    await act(() => harness().view.openGraph("page"));
    await act(async () => harness().set.setGraphFocusId("b-mathaaaa"));
    expect(screen.getByTestId("wiki-graph-formula-preview").textContent).toContain("a");
    expect(alert()).toBeNull();
  });
});

describe("opening a node", () => {
  it.each([
    { name: "a page", id: "pages/b.md", opened: "pages/b.md", banner: null },
    { name: "a block, through its page", id: "b-mathaaaa", opened: "pages/a.md", banner: null },
    { name: "a target that resolves to nothing", id: "c", opened: "", banner: "Cannot open graph node: c" },
  ])("$name", async ({ id, opened, banner }) => {
    const fake = backEnd();
    fake.answers.wiki_list_pages = () => [
      { id: "pages/a.md", title: "Aye", kind: "page" },
      { id: "pages/b.md", title: "Bee", kind: "page" },
    ];
    const harness = renderWorkspace(fake);
    await act(() => harness().view.openGraph("global"));
    await act(async () => {
      // The page list the node resolves against.
      harness().set.setPages(await fake.client.listPages());
    });
    await act(() => harness().view.openGraphNode(id));
    expect(focus()).toBe(id);
    await waitFor(() => expect(screen.getByTestId("opened").textContent).toBe(opened));
    expect(alert()).toBe(banner);
    if (opened !== "") expect(screen.getByTestId("view").textContent).toBe("editor");
  });

  it("drops a block's late answer once another node was opened", async () => {
    const fake = backEnd();
    fake.answers.wiki_list_pages = () => [{ id: "pages/b.md", title: "Bee", kind: "page" }];
    const harness = renderWorkspace(fake);
    await act(() => harness().view.openGraph("global"));
    await act(async () => harness().set.setPages(await fake.client.listPages()));
    fake.holding.add("wiki_get_block");
    act(() => void harness().view.openGraphNode("b-mathaaaa"));
    await act(() => harness().view.openGraphNode("pages/b.md"));
    await waitFor(() => expect(screen.getByTestId("opened").textContent).toBe("pages/b.md"));
    await act(async () => {
      while (fake.held.length > 0) fake.take("wiki_get_block").resolve({ id: "b-mathaaaa", page_id: "pages/a.md" });
    });
    expect(screen.getByTestId("opened").textContent).toBe("pages/b.md");
    expect(focus()).toBe("pages/b.md");
  });
});
