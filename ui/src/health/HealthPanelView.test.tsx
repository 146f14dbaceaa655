// The panel's rendering of a report: what is listed, what is counted, and
// what each button leads to.
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import { HealthPanelView, type HealthActions } from "./HealthPanelView";
import { healthReportOf, type HealthReport } from "./healthReport";

afterEach(cleanup);

const actionStandIns = (): HealthActions => ({
  refresh: vi.fn(),
  assignMissingAnchors: vi.fn(),
  fixAllDuplicateAnchors: vi.fn(),
  fixOneDuplicateAnchor: vi.fn(),
  rewriteReference: vi.fn(),
  openPage: vi.fn(),
  openBlock: vi.fn(),
  search: vi.fn(),
  openGraph: vi.fn(),
});

function show(report: HealthReport | null, busy = false) {
  const actions = actionStandIns();
  render(
    <I18nextProvider i18n={i18n}>
      <HealthPanelView report={report} busy={busy} actions={actions} />
    </I18nextProvider>,
  );
  return actions;
}

const deadRef = (k: number) => ({ src_block_id: `b-dead${k}`, src_page: `pages/p${k}.md`, src_line: k + 1, target: `gone-${k}` });
const block = (id: string, verification?: string | null) => ({
  id,
  page_id: "pages/r.md",
  src_line: 3,
  content: `content of ${id}`,
  meta: verification === undefined ? null : { verification },
});

const tileCount = (key: string) =>
  within(screen.getByTestId(`wiki-health-tile-${key}`)).getByTestId("wiki-health-tile-count").textContent;

describe("the health panel", () => {
  it("without a report shows the not-loaded text and keeps both repairs disabled", () => {
    const actions = show(null);
    expect(screen.getByTestId("wiki-health-not-loaded").textContent).toBe("Health report has not loaded yet.");
    expect(screen.getByTestId("wiki-health-fix-anchors-button")).toHaveProperty("disabled", true);
    expect(screen.getByTestId("wiki-health-fix-dup-ids-button")).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByTestId("wiki-health-refresh-button"));
    expect(actions.refresh).toHaveBeenCalledOnce();
  });

  it("counts every finding in its tile and lists only the first of each kind", () => {
    show(
      healthReportOf({
        dead_refs: Array.from({ length: 20 }, (_, k) => deadRef(k)),
        orphans: [block("b-orphan1"), block("b-orphan2")],
        duplicate_anchors: Array.from({ length: 7 }, (_, k) => ({ id: `b-dup${k}`, locations: [] })),
        ambiguous_links: Array.from({ length: 9 }, (_, k) => ({ ...deadRef(k), candidates: ["a.md", "b.md"] })),
        unanchored_pages: Array.from({ length: 10 }, (_, k) => ({ id: `pages/u${k}.md`, title: "" })),
        flagged_blocks: Array.from({ length: 5 }, (_, k) => block(`b-flag${k}`, "flagged")),
        rejected_blocks: Array.from({ length: 6 }, (_, k) => block(`b-rej${k}`, "rejected")),
      }),
    );
    expect(["deadRefs", "orphans", "dupIds", "unanchored", "flagged", "rejected"].map(tileCount)).toEqual([
      "20", "2", "7", "10", "5", "6",
    ]);
    expect(screen.getAllByTestId("wiki-health-dead-ref")).toHaveLength(8);
    expect(screen.getAllByTestId("wiki-health-duplicate-anchor")).toHaveLength(6);
    expect(screen.getAllByTestId("wiki-health-ambiguous-link")).toHaveLength(6);
    expect(screen.getAllByTestId("wiki-health-unanchored-page")).toHaveLength(8);
    // Four flagged, then four rejected.
    expect(screen.getAllByTestId("wiki-health-review-block").map((b) => b.textContent?.split(" / ")[0])).toEqual([
      "flagged", "flagged", "flagged", "flagged", "rejected", "rejected", "rejected", "rejected",
    ]);
  });

  it("leads from a dead reference to its block, a rewrite, a search and the graph", () => {
    const actions = show(healthReportOf({ dead_refs: [deadRef(4)] }));
    const card = within(screen.getByTestId("wiki-health-dead-ref"));
    expect(card.getByText("pages/p4.md:5")).toBeTruthy();
    fireEvent.click(card.getByText("gone-4"));
    expect(actions.openBlock).toHaveBeenCalledWith("pages/p4.md", "b-dead4");
    fireEvent.click(card.getByTestId("wiki-health-rewrite-button"));
    expect(actions.rewriteReference).toHaveBeenCalledWith("gone-4", "");
    fireEvent.click(card.getByTestId("wiki-health-search-button"));
    expect(actions.search).toHaveBeenCalledWith("gone-4");
    fireEvent.click(card.getByTestId("wiki-health-graph-button"));
    expect(actions.openGraph).toHaveBeenCalledWith("b-dead4", "gone-4");
  });

  it.each([
    { candidates: ["pages/a.md", "pages/b.md"], initial: "pages/a.md", searches: 1 },
    { candidates: [], initial: "", searches: 0 },
  ])("resolves an ambiguous link with candidates $candidates starting from '$initial'", ({ candidates, initial, searches }) => {
    const actions = show(healthReportOf({ ambiguous_links: [{ ...deadRef(1), target: "twin", candidates }] }));
    const card = within(screen.getByTestId("wiki-health-ambiguous-link"));
    fireEvent.click(card.getByTestId("wiki-health-resolve-button"));
    expect(actions.rewriteReference).toHaveBeenCalledWith("twin", initial);
    expect(card.queryAllByTestId("wiki-health-search-button")).toHaveLength(searches);
    if (searches > 0) {
      fireEvent.click(card.getByTestId("wiki-health-search-button"));
      expect(actions.search).toHaveBeenCalledWith("pages/a.md");
    }
    fireEvent.click(card.getByTestId("wiki-health-graph-button"));
    expect(actions.openGraph).toHaveBeenCalledWith("b-dead1", "twin");
  });

  it("shows a flagged block without a verification as a review risk and opens it", () => {
    const actions = show(healthReportOf({ flagged_blocks: [block("b-nometa1")] }));
    const item = screen.getByTestId("wiki-health-review-block");
    expect(item.textContent).toBe("review risk / b-nometa1pages/r.md:3content of b-nometa1");
    fireEvent.click(item);
    expect(actions.openBlock).toHaveBeenCalledWith("pages/r.md", "b-nometa1");
  });

  it("names an unanchored page by its title, else its id, and opens it", () => {
    const actions = show(healthReportOf({ unanchored_pages: [{ id: "pages/t.md", title: "Titled" }, { id: "pages/n.md", title: "" }] }));
    const [titled, untitled] = screen.getAllByTestId("wiki-health-unanchored-page");
    expect(titled.textContent).toBe("Titledpages/t.md");
    expect(untitled.textContent).toBe("pages/n.mdpages/n.md");
    fireEvent.click(untitled);
    expect(actions.openPage).toHaveBeenCalledWith("pages/n.md");
  });

  it("while busy disables the two repairs but not the buttons of the findings", () => {
    const actions = show(
      healthReportOf({
        unanchored_pages: [{ id: "pages/u.md", title: "" }],
        duplicate_anchors: [{ id: "b-dup", locations: [{ page: "a.md", line: 1 }, { page: "b.md", line: 4 }] }],
      }),
      true,
    );
    expect(screen.getByTestId("wiki-health-fix-anchors-button")).toHaveProperty("disabled", true);
    expect(screen.getByTestId("wiki-health-fix-dup-ids-button")).toHaveProperty("disabled", true);
    const card = within(screen.getByTestId("wiki-health-duplicate-anchor"));
    expect(card.getByText("a.md:1, b.md:4")).toBeTruthy();
    fireEvent.click(card.getByTestId("wiki-health-fix-duplicates-button"));
    expect(actions.fixOneDuplicateAnchor).toHaveBeenCalledWith("b-dup");
  });
});
