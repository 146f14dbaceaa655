// Closing the window and the restart after a root change, with the real
// workspace holding unsaved text: each asks the workspace's guard first.
// The block editor is the workspace tests' stand-in.
import { act, fireEvent, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { invoke } from "../ipc";
import { fakeBackEnd, pageRecord, startAnswers } from "../testing/fakeBackEnd";
import { resetShellBetweenTests } from "../testing/shellHooks";
import { stand } from "../workspace/standInEditor";
import { AppShell } from "./AppShell";
import type { DesktopSettings } from "./settings";
import { CLOSE_FUNCTION, useWindowClose } from "./windowClose";

vi.mock("../ipc", () => ({ invoke: vi.fn(), sendBytes: vi.fn() }));
vi.mock("../workspace/WorkspaceEditor", () => import("../workspace/standInEditor"));

const settings: DesktopSettings = {
  wikiRoot: "/w",
  language: "en",
  llm: { enabled: false, baseUrl: "https://api.openai.com/v1", apiKey: "", model: "", temperature: 0.2 },
};

function backEnd() {
  const page = pageRecord("pages/a.md");
  const fake = fakeBackEnd({
    ...startAnswers(),
    wiki_list_pages: () => [page],
    wiki_read: () => "# Aye ^b-aaaaaaaa\n",
    wiki_outline: () => ({ block: null, children: [] }),
    wiki_get_page: () => page,
    wiki_indexing: () => false,
    wiki_app_get_settings: () => settings,
    wiki_app_settings_path: () => "/c/settings.json",
    wiki_app_save_settings: (args) => args.settings,
    wiki_app_restart: () => new Promise(() => {}),
    "plugin:window|close": () => null,
  });
  vi.mocked(invoke).mockImplementation(fake.invoke as never);
  return fake;
}

async function shownWithPage(fake: ReturnType<typeof backEnd>, edited: boolean) {
  render(<AppShell />);
  await waitFor(() => expect(screen.getByTestId("wiki-editor-page-id").textContent).toBe("pages/a.md"));
  await screen.findByTestId("stand-in-editor");
  await screen.findByText("/w", { selector: "[data-testid=wiki-root-pill] span" });
  if (edited) {
    act(() => {
      stand.document[0] = { ...stand.document[0], content: "Changed" };
      stand.onChange();
    });
    expect(screen.getByTestId("wiki-unsaved-badge")).toBeTruthy();
  }
  return fake;
}

const question = () => screen.queryByRole("dialog");
const closes = (fake: ReturnType<typeof backEnd>) => fake.sent("plugin:window|close");

resetShellBetweenTests();

// The title bar's button and the shell's call on the window manager's close.
const closings = [
  { name: "the title bar's close", close: () => fireEvent.click(screen.getByRole("button", { name: "Close" })) },
  {
    name: "the window manager's close",
    close: () => act(() => void expect(window[CLOSE_FUNCTION]!()).toBe(true)),
  },
];

describe.each(closings)("$name", ({ close }) => {
  it("closes at once without unsaved changes", async () => {
    const fake = await shownWithPage(backEnd(), false);
    close();
    await waitFor(() => expect(closes(fake)).toEqual([{ label: "main" }]));
    expect(question()).toBeNull();
  });

  it("asks about unsaved changes: cancel keeps the window and the text, discard closes", async () => {
    const fake = await shownWithPage(backEnd(), true);
    close();
    const asked = await screen.findByRole("dialog");
    expect(within(asked).getByText("Discard unsaved changes to pages/a.md?")).toBeTruthy();
    // A second close while the question is up asks nothing more.
    close();
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    fireEvent.click(within(asked).getByTestId("wiki-dialog-cancel"));
    await waitFor(() => expect(question()).toBeNull());
    expect(closes(fake)).toEqual([]);
    expect(screen.getByTestId("wiki-unsaved-badge")).toBeTruthy();

    close();
    fireEvent.click(within(await screen.findByRole("dialog")).getByTestId("wiki-dialog-confirm"));
    await waitFor(() => expect(closes(fake)).toEqual([{ label: "main" }]));
  });
});

describe("the restart after a root change", () => {
  // The webview's own restart question is answered yes.
  function saveOtherRoot() {
    vi.stubGlobal("confirm", vi.fn(() => true));
    fireEvent.click(screen.getByTestId("settings-button"));
    fireEvent.change(screen.getByTestId("settings-wiki-root"), { target: { value: "/elsewhere" } });
    fireEvent.click(screen.getByTestId("settings-save"));
  }

  it("asks about unsaved changes after the restart question: cancel keeps the dialog, discard restarts", async () => {
    const fake = await shownWithPage(backEnd(), true);
    saveOtherRoot();

    fireEvent.click(within(await screen.findByRole("dialog")).getByTestId("wiki-dialog-cancel"));
    await waitFor(() => expect(question()).toBeNull());
    expect(fake.sent("wiki_app_save_settings")).toEqual([]);
    expect((screen.getByTestId("settings-wiki-root") as HTMLInputElement).value).toBe("/elsewhere");

    fireEvent.click(screen.getByTestId("settings-save"));
    fireEvent.click(within(await screen.findByRole("dialog")).getByTestId("wiki-dialog-confirm"));
    await waitFor(() => expect(fake.sent("wiki_app_restart")).toHaveLength(1));
    expect(fake.sent("wiki_app_save_settings")).toEqual([{ settings: { ...settings, wikiRoot: "/elsewhere" } }]);
  });

  it("restarts without a question when nothing is unsaved", async () => {
    const fake = await shownWithPage(backEnd(), false);
    saveOtherRoot();
    await waitFor(() => expect(fake.sent("wiki_app_restart")).toHaveLength(1));
    expect(question()).toBeNull();
  });
});

describe("closes that come while the guard is asked", () => {
  it("ask it once, and the window goes once it answers", async () => {
    let answer = (_drop: boolean) => {};
    const guard = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    const { result } = renderHook(() => useWindowClose(() => {}));
    result.current.guard.current = guard;
    void result.current.close();
    void result.current.close();
    expect(window[CLOSE_FUNCTION]!()).toBe(true);
    expect(guard).toHaveBeenCalledTimes(1);
    expect(vi.mocked(invoke)).not.toHaveBeenCalled();
    answer(true);
    await waitFor(() => expect(vi.mocked(invoke).mock.calls.map(([command]) => command)).toEqual(["plugin:window|close"]));
  });
});
