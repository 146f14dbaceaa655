import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FirstScreen } from "./FirstScreen";
import "./i18n";
import { invoke } from "./ipc";

vi.mock("./ipc", () => ({ invoke: vi.fn() }));

const pages = [
  { id: "daily/2026-01-02.md", title: "Second of January", kind: "daily" },
  { id: "notes/untitled.md", title: "", kind: "page" },
];

// Answers each command from a table; a text stands for the command's error reply.
function answer(replies: Record<string, { ok: unknown } | { error: string }>) {
  vi.mocked(invoke).mockImplementation(async (command: string) => {
    const reply = replies[command];
    if (reply === undefined) throw `unexpected command ${command}`;
    if ("error" in reply) throw reply.error;
    return reply.ok as never;
  });
}

describe("FirstScreen", () => {
  afterEach(() => {
    cleanup();
    vi.mocked(invoke).mockReset();
  });

  it("shows the title, the wiki root and every page's id and title", async () => {
    answer({ wiki_root: { ok: "/home/u/wiki" }, wiki_list_pages: { ok: pages } });
    render(<FirstScreen />);

    expect(screen.getByRole("heading", { name: "DiduRaziv" })).toBeTruthy();
    expect((await screen.findByTestId("wiki-root")).textContent).toBe("/home/u/wiki");
    const items = (await screen.findByTestId("wiki-page-list")).querySelectorAll("li");
    expect([...items].map((li) => li.dataset.pageId)).toEqual(pages.map((p) => p.id));
    expect(items[0].textContent).toContain("Second of January");
    expect(items[1].textContent).toContain("notes/untitled.md");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(vi.mocked(invoke).mock.calls.map(([command]) => command).sort()).toEqual([
      "wiki_list_pages",
      "wiki_root",
    ]);
  });

  it.each([
    {
      failing: "wiki_root",
      errorId: "wiki-root-error",
      shownId: "wiki-page-list",
      replies: { wiki_root: { error: "No wiki root is set" }, wiki_list_pages: { ok: pages } },
      message: "Failed to load wiki: No wiki root is set",
    },
    {
      failing: "wiki_list_pages",
      errorId: "wiki-page-list-error",
      shownId: "wiki-root",
      replies: { wiki_root: { ok: "/w" }, wiki_list_pages: { error: "database is locked" } },
      message: "Failed to load wiki: database is locked",
    },
  ])("shows the error text when $failing fails and still shows the rest", async (c) => {
    answer(c.replies);
    render(<FirstScreen />);

    const error = await screen.findByTestId(c.errorId);
    expect(error.textContent).toBe(c.message);
    expect(error.getAttribute("role")).toBe("alert");
    expect(await screen.findByTestId(c.shownId)).toBeTruthy();
    expect(screen.getAllByRole("alert")).toHaveLength(1);
  });
});
