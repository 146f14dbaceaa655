// The application frame in Debian's chromium against `diduraziv serve`:
// where the language comes from, the language switch, saving the settings
// and the shell's built-ins answered by the server's stand-in.
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterEach, expect, it } from "vitest";
import { openWatchedPage } from "./browser";
import { startServe, type Server } from "./serve";
import { SHOWN_WITHIN_MS } from "./time";

let scratch = "";
let server: Server | undefined;

afterEach(async () => {
  await server?.stop();
  server = undefined;
  if (scratch !== "") rmSync(scratch, { recursive: true, force: true });
  scratch = "";
});

interface Wiki {
  root: string;
  config: string;
  url: string;
}

/** A served wiki with its own settings folder, optionally with settings already saved. */
async function serveWiki(settings?: { language: string }): Promise<Wiki> {
  scratch = realpathSync(mkdtempSync(path.join(tmpdir(), "diduraziv-shell-")));
  const root = path.join(scratch, "wiki");
  const config = path.join(scratch, "config");
  mkdirSync(path.join(root, "pages"), { recursive: true });
  mkdirSync(config);
  writeFileSync(path.join(root, "pages", "alpha.md"), "# Alpha\n\nhello\n");
  if (settings) {
    const llm = { enabled: false, baseUrl: "https://api.openai.com/v1", apiKey: "", model: "", temperature: 0.2 };
    writeFileSync(path.join(config, "settings.json"), JSON.stringify({ wikiRoot: root, language: settings.language, llm }));
  }
  server = await startServe(root, { TAVO_NOTES_CONFIG_DIR: config });
  return { root, config, url: server.url };
}

function storedSettings(wiki: Wiki): { wikiRoot: string; language: string; llm: Record<string, unknown> } {
  return JSON.parse(readFileSync(path.join(wiki.config, "settings.json"), "utf8"));
}

const openPage = () => openWatchedPage();

const text = (page: Page, testId: string) => page.getByTestId(testId).textContent({ timeout: SHOWN_WITHIN_MS });
const storedLanguage = (page: Page) => page.evaluate(() => window.localStorage.getItem("tavo-wiki-language"));

it("starts in the stored language, then follows the settings", async () => {
  const wiki = await serveWiki({ language: "en" });
  const { page, errors } = await openPage();
  // Chinese in local storage before the page's own script runs, and the settings held back.
  await page.addInitScript(() => window.localStorage.setItem("tavo-wiki-language", "zh"));
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route("**/ipc/wiki_app_get_settings", async (route) => {
    await held;
    await route.continue();
  });
  // A failing page list makes the workspace show one of its texts.
  await page.route("**/ipc/wiki_list_pages", (route) =>
    route.fulfill({ status: 400, contentType: "application/json", body: '"index busy"' }),
  );
  await page.goto(wiki.url);

  await expect.poll(() => text(page, "wiki-error-message")).toBe("加载知识库失败：index busy");
  // The shell's own texts wait for the settings: English until then.
  expect(await text(page, "settings-button")).toBe("Settings");
  release();
  await expect.poll(() => text(page, "wiki-error-message")).toBe("Failed to load wiki: index busy");
  expect(await storedLanguage(page)).toBe("en");
  expect(await text(page, "wiki-root-pill")).toBe(wiki.root);
  expect(errors).toEqual([]);
});

it("takes Chinese from the settings file and keeps it for the next start", async () => {
  const wiki = await serveWiki({ language: "zh" });
  const { page } = await openPage();
  await page.goto(wiki.url);
  await expect.poll(() => text(page, "settings-button"), { timeout: SHOWN_WITHIN_MS }).toBe("设置");
  expect(await text(page, "llm-pill")).toBe("未配置 LLM");
  expect(await storedLanguage(page)).toBe("zh");
});

it("switches the language, stores it in the settings and keeps it after a reload", async () => {
  const wiki = await serveWiki();
  const { page, errors } = await openPage();
  await page.goto(wiki.url);
  await expect.poll(() => text(page, "wiki-root-pill"), { timeout: SHOWN_WITHIN_MS }).toBe(wiki.root);

  await page.getByTestId("language-switch").click();
  await expect.poll(() => text(page, "settings-button")).toBe("设置");
  expect(await page.getByTestId("language-switch").getAttribute("title")).toBe("英文");
  expect(storedSettings(wiki).language).toBe("zh");
  expect(await storedLanguage(page)).toBe("zh");

  await page.reload();
  await expect.poll(() => text(page, "settings-button"), { timeout: SHOWN_WITHIN_MS }).toBe("设置");
  expect(await page.locator(".brand-subtitle").textContent()).toBe("由 Agent 维护的个人知识网络");
  expect(errors).toEqual([]);
});

it("shows a saved record as the back end normalised it", async () => {
  const wiki = await serveWiki();
  const { page, errors } = await openPage();
  await page.goto(wiki.url);
  await expect.poll(() => text(page, "wiki-root-pill"), { timeout: SHOWN_WITHIN_MS }).toBe(wiki.root);

  await page.getByTestId("settings-button").click();
  await page.getByTestId("settings-base-url").fill("  http://127.0.0.1:9/v1  ");
  await page.getByTestId("settings-model").fill(" local-model ");
  await page.getByTestId("settings-temperature").fill("5");
  await page.getByTestId("settings-language").selectOption("zh");
  await page.getByTestId("settings-save").click();

  await expect.poll(() => text(page, "app-message")).toBe("设置已保存。");
  expect(await page.getByTestId("settings-dialog").count()).toBe(0);
  await page.getByTestId("settings-button").click();
  expect(await page.getByTestId("settings-base-url").inputValue()).toBe("http://127.0.0.1:9/v1");
  expect(await page.getByTestId("settings-model").inputValue()).toBe("local-model");
  expect(await page.getByTestId("settings-temperature").inputValue()).toBe("2");
  expect(storedSettings(wiki).llm).toMatchObject({ baseUrl: "http://127.0.0.1:9/v1", model: "local-model", temperature: 2 });
  expect(errors).toEqual([]);
});

it("answers the window buttons through the shell module, and the dialog and clipboard stand-ins", async () => {
  const wiki = await serveWiki();
  const { page, errors } = await openPage();
  await page.goto(wiki.url);
  await expect.poll(() => text(page, "wiki-root-pill"), { timeout: SHOWN_WITHIN_MS }).toBe(wiki.root);

  const sent: string[] = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/plugin")) sent.push(decodeURIComponent(new URL(request.url()).pathname));
  });
  for (const label of ["Minimize", "Maximize or restore", "Close"]) {
    await page.getByRole("button", { name: label, exact: true }).click();
  }
  // A double click on an unmarked spot toggles once and never drags; a press
  // moved there drags.
  const icon = page.locator(".brand-mark img");
  await icon.dblclick();
  const box = (await icon.boundingBox())!;
  await page.mouse.move(box.x + 4, box.y + 4);
  await page.mouse.down();
  await page.mouse.move(box.x + 40, box.y + 8, { steps: 4 });
  await page.mouse.up();
  await expect.poll(() => sent.length).toBe(5);
  expect(sent).toEqual([
    "/ipc/plugin:window|minimize",
    "/ipc/plugin:window|toggle_maximize",
    "/ipc/plugin:window|close",
    "/ipc/plugin:window|toggle_maximize",
    "/ipc/plugin:window|start_dragging",
  ]);
  expect(await page.getByTestId("app-message").count()).toBe(0);

  // The dialog and the clipboard as a test drives them: same channel, same token.
  const replies = await page.evaluate(async () => {
    const token = new URLSearchParams(window.location.search).get("token")!;
    const call = async (command: string, args: object) => {
      const response = await fetch("/ipc/" + encodeURIComponent(command), {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Diduraziv-Token": token },
        body: JSON.stringify(args),
      });
      return [response.status, await response.json()];
    };
    return [
      await call("plugin:stand-in|queue_open", { answer: ["/tmp/picked.png"] }),
      await call("plugin:dialog|open", { options: { multiple: false, directory: false, filters: [] } }),
      await call("plugin:dialog|open", { options: {} }),
      await call("plugin:clipboard-manager|write_text", { text: "((b-abc12345))" }),
      await call("plugin:stand-in|clipboard", {}),
      await call("plugin:window|set_title", { label: "main", title: "x" }),
    ];
  });
  expect(replies).toEqual([
    [200, null],
    [200, ["/tmp/picked.png"]],
    [200, { pick: "browser" }],
    [200, null],
    [200, "((b-abc12345))"],
    [400, "Command plugin:window|set_title not allowed by ACL"],
  ]);
  expect(errors).toEqual([]);
});
