import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, LANGUAGE_STORAGE_KEY } from "../i18n";
import { invoke } from "../ipc";
import { resetShellBetweenTests } from "../testing/shellHooks";
import { AppShell } from "./AppShell";
import { MESSAGE_LIFETIME_MS, useMessage } from "./messageStrip";
import type { DesktopSettings } from "./settings";

vi.mock("../ipc", () => ({ invoke: vi.fn(), sendBytes: vi.fn() }));

const stored: DesktopSettings = {
  wikiRoot: "/home/u/wiki",
  language: "en",
  llm: { enabled: false, baseUrl: "https://api.openai.com/v1", apiKey: "", model: "gpt-5-mini", temperature: 0.2 },
};

type Reply = { ok: unknown } | { error: string } | ((args: Record<string, unknown>) => unknown);

// Answers each command from a table; commands of the workspace stand-in get
// empty answers.
function answer(replies: Record<string, Reply>) {
  vi.mocked(invoke).mockImplementation(async (command: string, args: Record<string, unknown> = {}) => {
    const reply = replies[command];
    if (reply === undefined) {
      if (command === "wiki_root") return "/first/screen/root" as never;
      if (command === "wiki_list_pages") return [] as never;
      if (command === "wiki_indexing") return false as never;
      throw `unexpected command ${command}`;
    }
    if (typeof reply === "function") return reply(args) as never;
    if ("error" in reply) throw reply.error;
    return reply.ok as never;
  });
}

const loaded = (settings: DesktopSettings = stored) => ({
  wiki_app_get_settings: { ok: settings },
  wiki_app_settings_path: { ok: "/home/u/.config/DiduRaziv/settings.json" },
});

function sent(command: string) {
  return vi.mocked(invoke).mock.calls.filter(([c]) => c === command).map(([, args]) => args);
}

async function renderLoaded() {
  render(<AppShell />);
  await screen.findByText(stored.wikiRoot);
}

function openSettings() {
  fireEvent.click(screen.getByTestId("settings-button"));
  return screen.getByTestId("settings-dialog");
}

// The webview's own confirmation box, answered by the test.
function stubConfirm(accept: boolean) {
  const confirm = vi.fn(() => accept);
  vi.stubGlobal("confirm", confirm);
  return confirm;
}

function type(testId: string, value: string) {
  fireEvent.change(screen.getByTestId(testId), { target: { value } });
}

resetShellBetweenTests();

describe("AppShell settings", () => {
  it("loads the settings into the pills, the dialog and the language", async () => {
    answer(loaded({ ...stored, language: "zh", llm: { ...stored.llm, enabled: true, apiKey: "k" } }));
    render(<AppShell />);

    expect(screen.getByTestId("wiki-root-pill").textContent).toBe("Wiki Root");
    expect(screen.getByTestId("llm-pill").textContent).toBe("LLM not configured");
    await screen.findByText(stored.wikiRoot);
    expect(screen.getByTestId("wiki-root-pill").title).toBe(stored.wikiRoot);
    expect(screen.getByTestId("llm-pill").textContent).toBe("LLM 已配置");
    expect(screen.getByTestId("llm-pill").className).toBe("status-pill ready");
    expect(i18n.language).toBe("zh");
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("zh");
    openSettings();
    expect(screen.getByText("设置文件: /home/u/.config/DiduRaziv/settings.json")).toBeTruthy();
  });

  it.each([
    { name: "the settings", replies: { ...loaded(), wiki_app_get_settings: { error: "settings lock poisoned" } } },
    { name: "the path", replies: { ...loaded(), wiki_app_settings_path: { error: "no config folder" } } },
  ])("shows a failed load of $name with the English label, even in Chinese", async ({ replies }) => {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, "zh");
    await i18n.changeLanguage("zh");
    answer(replies);
    render(<AppShell />);

    const strip = await screen.findByTestId("app-message");
    const text = String(Object.values(replies).find((r) => "error" in r && r.error)!.error);
    expect(strip.textContent).toBe("Error:" + text);
    expect(strip.className).toBe("app-message error");
    // Without settings neither the dialog nor the language switch do anything.
    fireEvent.click(screen.getByTestId("settings-button"));
    fireEvent.click(screen.getByTestId("language-switch"));
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    expect(sent("wiki_app_save_settings")).toEqual([]);
    expect(i18n.language).toBe("zh");
  });

  it("switches the language by saving the whole saved record", async () => {
    answer({ ...loaded(), wiki_app_save_settings: (args) => args.settings });
    await renderLoaded();
    openSettings();
    type("settings-model", "unsaved-model");
    fireEvent.click(screen.getByTestId("settings-cancel"));

    fireEvent.click(screen.getByTestId("language-switch"));
    await waitFor(() => expect(screen.getByTestId("settings-button").textContent).toBe("设置"));
    expect(sent("wiki_app_save_settings")).toEqual([{ settings: { ...stored, language: "zh" } }]);
    expect(i18n.language).toBe("zh");
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("zh");
    expect(screen.getByTestId("language-switch").title).toBe("英文");
  });

  it("shows a failed language switch and changes nothing", async () => {
    answer({ ...loaded(), wiki_app_save_settings: { error: "failed to write /x: denied" } });
    await renderLoaded();
    fireEvent.click(screen.getByTestId("language-switch"));
    expect((await screen.findByTestId("app-message")).textContent).toBe("Error:failed to write /x: denied");
    expect(i18n.language).toBe("en");
    expect(screen.getByTestId("settings-button").textContent).toBe("Settings");
  });

  it("saves without a root change: no question, no restart, the returned record wins", async () => {
    const confirm = stubConfirm(true);
    answer({
      ...loaded(),
      wiki_app_save_settings: (args) => {
        const s = args.settings as DesktopSettings;
        return { ...s, llm: { ...s.llm, model: s.llm.model.trim(), temperature: 2 } };
      },
    });
    await renderLoaded();
    openSettings();
    type("settings-model", "  other-model ");
    type("settings-temperature", "");
    fireEvent.click(screen.getByTestId("settings-save"));

    expect((await screen.findByTestId("app-message")).textContent).toBe("Settings saved.");
    expect(confirm).not.toHaveBeenCalled();
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    expect(sent("wiki_app_save_settings")).toEqual([
      { settings: { ...stored, llm: { ...stored.llm, model: "  other-model ", temperature: 0 } } },
    ]);
    expect(sent("wiki_app_restart")).toEqual([]);
    openSettings();
    expect((screen.getByTestId("settings-model") as HTMLInputElement).value).toBe("other-model");
    expect((screen.getByTestId("settings-temperature") as HTMLInputElement).value).toBe("2");
  });

  it("asks before a root change and keeps everything when declined", async () => {
    const confirm = stubConfirm(false);
    answer({ ...loaded(), wiki_app_save_settings: (args) => args.settings });
    await renderLoaded();
    openSettings();
    // Surrounding spaces are a change too; the back end trims them.
    type("settings-wiki-root", " /home/u/wiki ");
    fireEvent.click(screen.getByTestId("settings-save"));

    expect(confirm).toHaveBeenCalledWith(
      "Changing Wiki Root requires restarting DiduRaziv because the index is opened once per process. Save settings and restart now?",
    );
    expect(sent("wiki_app_save_settings")).toEqual([]);
    expect((screen.getByTestId("settings-wiki-root") as HTMLInputElement).value).toBe(" /home/u/wiki ");
  });

  it("saves a root change once confirmed, then restarts", async () => {
    stubConfirm(true);
    answer({
      ...loaded(),
      wiki_app_save_settings: (args) => ({ ...(args.settings as DesktopSettings), wikiRoot: "/srv/wiki" }),
      wiki_app_restart: () => new Promise(() => {}),
    });
    await renderLoaded();
    openSettings();
    type("settings-wiki-root", " /srv/wiki");
    fireEvent.click(screen.getByTestId("settings-save"));

    await waitFor(() => expect(sent("wiki_app_restart")).toHaveLength(1));
    expect(screen.getByTestId("app-message").textContent).toBe("Settings saved. Restarting DiduRaziv...");
    expect(sent("wiki_app_save_settings")).toEqual([{ settings: { ...stored, wikiRoot: " /srv/wiki" } }]);
    expect(screen.getByTestId("wiki-root-pill").textContent).toBe("/srv/wiki");
  });

  it("keeps the dialog and the working copy when a save fails", async () => {
    answer({ ...loaded(), wiki_app_save_settings: { error: "failed to create wiki root /x: denied" } });
    await renderLoaded();
    openSettings();
    type("settings-api-key", "sk-typed");
    fireEvent.click(screen.getByTestId("settings-save"));

    expect((await screen.findByTestId("app-message")).textContent).toBe(
      "Error:failed to create wiki root /x: denied",
    );
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
    expect((screen.getByTestId("settings-api-key") as HTMLInputElement).value).toBe("sk-typed");
    expect((screen.getByTestId("settings-save") as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByTestId("llm-pill").textContent).toBe("LLM not configured");
  });

  it("keeps the dialog open to say why the key was not stored, the rest saved", async () => {
    const notice = "The API key was not stored in the system keyring (failed to store API key: no bus)";
    answer({
      ...loaded(),
      wiki_app_save_settings: (args) => ({ ...(args.settings as DesktopSettings), apiKeyNotStored: notice }),
    });
    await renderLoaded();
    openSettings();
    expect(screen.queryByTestId("settings-key-notice")).toBeNull();
    type("settings-model", "kept-model");
    type("settings-api-key", "sk-typed");
    fireEvent.click(screen.getByTestId("settings-save"));

    expect((await screen.findByTestId("settings-key-notice")).textContent).toBe(notice);
    expect(screen.getByTestId("app-message").textContent).toBe("Settings saved.");
    expect((screen.getByTestId("settings-model") as HTMLInputElement).value).toBe("kept-model");

    // The notice is not part of the record: the next save sends the record alone.
    fireEvent.click(screen.getByTestId("settings-save"));
    await waitFor(() => expect(sent("wiki_app_save_settings")).toHaveLength(2));
    expect(sent("wiki_app_save_settings")[1]).toEqual({
      settings: { ...stored, llm: { ...stored.llm, model: "kept-model", apiKey: "sk-typed" } },
    });
    fireEvent.click(screen.getByTestId("settings-close"));
    openSettings();
    expect(screen.queryByTestId("settings-key-notice")).toBeNull();
  });

  it("discards the working copy on cancel", async () => {
    answer(loaded());
    await renderLoaded();
    openSettings();
    type("settings-base-url", "http://127.0.0.1:9");
    fireEvent.mouseDown(screen.getByTestId("settings-dialog").parentElement!);
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    openSettings();
    expect((screen.getByTestId("settings-base-url") as HTMLInputElement).value).toBe(stored.llm.baseUrl);
  });

  it.each([
    { name: "a reply", reply: { ok: '{"ok":true}' }, message: 'Provider test completed: {"ok":true}' },
    {
      name: "a failure",
      reply: { error: "LLM provider is enabled but API key is empty" },
      message: "Error:LLM provider is enabled but API key is empty",
    },
  ])("tests the unsaved working copy and shows $name", async ({ reply, message }) => {
    answer({ ...loaded(), wiki_app_test_llm: reply });
    await renderLoaded();
    openSettings();
    fireEvent.click(screen.getByTestId("settings-llm-enabled"));
    type("settings-api-key", "  ");
    fireEvent.click(screen.getByTestId("settings-test"));

    expect((await screen.findByTestId("app-message")).textContent).toBe(message);
    expect(sent("wiki_app_test_llm")).toEqual([{ settings: { ...stored.llm, enabled: true, apiKey: "  " } }]);
    expect(sent("wiki_app_save_settings")).toEqual([]);
    expect(screen.getByTestId("settings-test").textContent).toBe("Test");
  });

  it("shows one version and the components the application ships", async () => {
    answer(loaded());
    await renderLoaded();
    fireEvent.click(screen.getByTestId("about-button"));
    expect(screen.getByTestId("about-version").textContent).toBe("DiduRaziv Version 1.0.0");
    const rows = screen.getByTestId("license-table").querySelectorAll(".license-row");
    expect(rows[0].textContent).toBe("ComponentLicenseRole");
    expect(rows.length).toBeGreaterThan(1);
  });
});

describe("AppShell title bar", () => {
  async function header() {
    answer({ ...loaded(), "plugin:window|start_dragging": { ok: null }, "plugin:window|toggle_maximize": { ok: null } });
    await renderLoaded();
    return screen.getByRole("banner");
  }

  it.each([
    { name: "an unmarked spot (a pill's icon)", target: () => screen.getByTestId("llm-pill").querySelector("svg")!, drags: true },
    { name: "a button", target: () => screen.getByTestId("settings-button"), drags: false },
    { name: "an icon inside a button", target: () => screen.getByTestId("about-button").querySelector("svg")!, drags: false },
    // The window's page script drags on marked elements itself.
    { name: "a marked element", target: () => document.querySelector(".brand-title")!, drags: false },
  ])("a press held and moved on $name", async ({ target, drags }) => {
    await header();
    fireEvent.mouseDown(target(), { button: 0, detail: 1 });
    fireEvent.mouseMove(target(), { buttons: 1 });
    fireEvent.mouseMove(target(), { buttons: 1 });
    expect(sent("plugin:window|start_dragging")).toEqual(drags ? [{ label: "main" }] : []);
  });

  // The drag waits for a movement: begun at the press, the window manager
  // would swallow the second press of a double click.
  it.each([
    { name: "a press that does not move", press: { button: 0, detail: 1 }, move: null },
    { name: "a move after the release", press: { button: 0, detail: 1 }, move: { buttons: 0 } },
    { name: "a second press of a double click", press: { button: 0, detail: 2 }, move: { buttons: 1 } },
    { name: "the secondary button", press: { button: 2, detail: 1 }, move: { buttons: 2 } },
  ])("does not drag on $name", async ({ press, move }) => {
    await header();
    const spot = screen.getByTestId("llm-pill").querySelector("svg")!;
    fireEvent.mouseDown(spot, press);
    if (move) fireEvent.mouseMove(spot, move);
    expect(sent("plugin:window|start_dragging")).toEqual([]);
  });

  it("does not drag when the button came up before the first move", async () => {
    await header();
    const spot = screen.getByTestId("llm-pill").querySelector("svg")!;
    fireEvent.mouseDown(spot, { button: 0, detail: 1 });
    fireEvent.mouseUp(spot, { button: 0 });
    fireEvent.mouseMove(spot, { buttons: 1 });
    expect(sent("plugin:window|start_dragging")).toEqual([]);
  });

  it.each([
    { name: "an unmarked spot", target: () => screen.getByTestId("llm-pill").querySelector("svg")!, toggles: 1 },
    { name: "the Settings button", target: () => screen.getByTestId("settings-button"), toggles: 0 },
    { name: "the maximise button", target: () => screen.getByTestId("maximize-button"), toggles: 0 },
    { name: "a marked element", target: () => document.querySelector(".brand-title")!, toggles: 0 },
  ])("a double click on $name toggles $toggles time(s)", async ({ target, toggles }) => {
    await header();
    fireEvent.doubleClick(target());
    expect(sent("plugin:window|toggle_maximize")).toHaveLength(toggles);
  });

  it.each([
    { label: "Minimize", command: "plugin:window|minimize" },
    { label: "Maximize or restore", command: "plugin:window|toggle_maximize" },
    { label: "Close", command: "plugin:window|close" },
  ])("$label sends $command and shows its failure", async ({ label, command }) => {
    answer({ ...loaded(), [command]: { error: `Command ${command} not allowed by ACL` } });
    await renderLoaded();
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect((await screen.findByTestId("app-message")).textContent).toBe(`Error:Command ${command} not allowed by ACL`);
    expect(sent(command)).toEqual([{ label: "main" }]);
  });
});

describe("the message strip", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function strip(label = "Error:") {
    return renderHook(({ errorLabel }) => useMessage(errorLabel), { initialProps: { errorLabel: label } });
  }
  const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("clears a success message after 3 seconds", () => {
    const { result } = strip();
    act(() => result.current.show("Settings saved."));
    wait(MESSAGE_LIFETIME_MS - 1);
    expect(result.current.text).toBe("Settings saved.");
    wait(1);
    expect(result.current.text).toBe("");
  });

  it.each([
    { name: "an error", text: "Error:disk full", label: "Error:" },
    { name: "a Chinese error", text: "错误：磁盘已满", label: "错误：" },
    { name: "an English error under the Chinese label", text: "Error:disk full", label: "错误：" },
    { name: "the restart notice", text: "Settings saved. Restarting DiduRaziv...", label: "Error:" },
    { name: "the Chinese restart notice", text: "设置已保存，正在重启 DiduRaziv...", label: "错误：" },
  ])("keeps $name", ({ text, label }) => {
    const { result } = strip(label);
    act(() => result.current.show(text));
    wait(10 * MESSAGE_LIFETIME_MS);
    expect(result.current.text).toBe(text);
  });

  it("leaves an error standing that replaced a success message", () => {
    const { result } = strip();
    act(() => result.current.show("Settings saved."));
    wait(1000);
    act(() => result.current.show("Error:x"));
    wait(MESSAGE_LIFETIME_MS);
    expect(result.current.text).toBe("Error:x");
    expect(result.current.error).toBe(true);
  });

  it.each([
    { name: "two different messages", first: "Settings saved.", second: "Provider test completed: ok" },
    { name: "the same message twice", first: "Settings saved.", second: "Settings saved." },
  ])("gives each of $name a full 3 seconds", ({ first, second }) => {
    const { result } = strip();
    act(() => result.current.show(first));
    wait(2000);
    act(() => result.current.show(second));
    wait(MESSAGE_LIFETIME_MS - 1);
    expect(result.current.text).toBe(second);
    wait(1);
    expect(result.current.text).toBe("");
  });
});
