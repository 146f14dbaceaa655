// The Knowledge Tree of a large wiki draws only the rows in view of its
// scrolling sidebar; the rest is empty space of the same height. Layout is
// stood in for: the sidebar shows `VIEW_PX` pixels, scrolled by `scrolled`.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import type { Page } from "../wikiClient";
import { PageTreePanel, TREE_ROW_HEIGHT } from "./PageTreePanel";

const VIEW_PX = 240;
let scrolled = 0;

const topic = (k: number) => `Topic ${String(k).padStart(5, "0")}`;
const pagesOf = (count: number, folder = ""): Page[] =>
  Array.from({ length: count }, (_, k) => ({
    id: `pages/${folder}${topic(k)}.md`,
    title: topic(k),
    kind: "page",
    has_unanchored_blocks: false,
  })) as unknown as Page[];

function renderTree(pages: Page[], expandedDirs: ReadonlySet<string> = new Set(), onToggleDir = vi.fn()) {
  const onOpenPage = vi.fn();
  render(
    <I18nextProvider i18n={i18n}>
      <div data-testid="scroller" style={{ overflowY: "auto" }}>
        <PageTreePanel
          pages={pages}
          open
          busy={false}
          indexing={false}
          syncing={false}
          selectedPage={null}
          expandedDirs={expandedDirs}
          onToggleOpen={() => {}}
          onRefresh={() => {}}
          onToggleDir={onToggleDir}
          onOpenPage={onOpenPage}
        />
      </div>
    </I18nextProvider>,
  );
  return { onOpenPage };
}

const drawnPages = () => [...document.querySelectorAll("[data-page-id]")].map((row) => row.textContent);
const groupHeight = (key: string) =>
  [...screen.getByTestId(`wiki-page-group-${key}`).querySelectorAll<HTMLElement>("button, div > div[style]")]
    .map((element) => parseFloat(element.style.height) || 0)
    .reduce((sum, height) => sum + height, 0);

beforeEach(async () => {
  scrolled = 0;
  await i18n.changeLanguage("en");
  // The scroller shows VIEW_PX pixels from its top; the group's rows begin where it scrolled to.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === "scroller" ? VIEW_PX : 0;
  });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const top = this.dataset.testid === "scroller" ? 0 : -scrolled;
    return { top, bottom: top, left: 0, right: 0, width: 0, height: 0, x: 0, y: top, toJSON: () => ({}) };
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the page tree of a large wiki", () => {
  it.each([10_000, 100_000])("draws a screenful of %i pages and keeps the height of them all", (count) => {
    renderTree(pagesOf(count));
    const drawn = drawnPages();
    expect(drawn[0]).toBe(topic(0));
    expect(drawn.length).toBeGreaterThanOrEqual(VIEW_PX / TREE_ROW_HEIGHT);
    expect(drawn.length).toBeLessThan(60);
    expect(groupHeight("page")).toBe(count * TREE_ROW_HEIGHT);
  });

  it("draws the rows scrolled into view, and opens the one clicked", () => {
    const { onOpenPage } = renderTree(pagesOf(10_000));
    scrolled = 5_000 * TREE_ROW_HEIGHT;
    act(() => void fireEvent.scroll(screen.getByTestId("scroller")));
    const drawn = drawnPages();
    expect(drawn).toContain(topic(5_000));
    expect(drawn).toContain(topic(5_000 + VIEW_PX / TREE_ROW_HEIGHT - 1));
    expect(drawn).not.toContain(topic(0));
    expect(groupHeight("page")).toBe(10_000 * TREE_ROW_HEIGHT);
    fireEvent.click(screen.getByTitle(`pages/${topic(5_000)}.md`));
    expect(onOpenPage).toHaveBeenCalledWith(`pages/${topic(5_000)}.md`);
  });

  it("counts an open folder's pages as rows below it, a closed folder's as none", () => {
    const pages = [...pagesOf(3), ...pagesOf(5_000, "big/")];
    renderTree(pages, new Set());
    expect(groupHeight("page")).toBe(4 * TREE_ROW_HEIGHT);
    cleanup();
    renderTree(pages, new Set(["pages/big"]));
    expect(groupHeight("page")).toBe(5_004 * TREE_ROW_HEIGHT);
    expect(drawnPages()[0]).toBe(topic(0));
    expect(document.querySelector('[data-dir="pages/big"]')).not.toBeNull();
  });
});
