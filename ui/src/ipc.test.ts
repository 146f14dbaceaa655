import { afterEach, describe, expect, it, vi } from "vitest";
import { commandRequest, createInvoke, type Fetch, type PageAddress } from "./ipc";

const desktop: PageAddress = { protocol: "app:", search: "" };
const served: PageAddress = { protocol: "http:", search: "?token=t0k%2B1" };

function reply(status: number, body: string): Response {
  return new Response(body, { status });
}

describe("commandRequest", () => {
  it.each([
    {
      name: "desktop window uses the ipc scheme with a bare body",
      page: desktop,
      url: "ipc://localhost/wiki_read",
      headers: undefined,
    },
    {
      name: "served page posts to /ipc/ with the URL's token",
      page: served,
      url: "/ipc/wiki_read",
      headers: { "Content-Type": "application/json", "X-Diduraziv-Token": "t0k+1" },
    },
    {
      name: "token is found among other query parameters",
      page: { protocol: "http:", search: "?lang=zh&token=abc" },
      url: "/ipc/wiki_read",
      headers: { "Content-Type": "application/json", "X-Diduraziv-Token": "abc" },
    },
    {
      name: "served page without a token sends no token header",
      page: { protocol: "http:", search: "" },
      url: "/ipc/wiki_read",
      headers: { "Content-Type": "application/json" },
    },
  ])("$name", ({ page, url, headers }) => {
    const request = commandRequest(page, "wiki_read", { page: "a.md" });
    expect(request.url).toBe(url);
    expect(request.init.method).toBe("POST");
    expect(request.init.headers).toEqual(headers);
    expect(request.init.body).toBe('{"page":"a.md"}');
  });

  it.each([
    { page: desktop, url: "ipc://localhost/plugin%3Awindow%7Cminimize" },
    { page: served, url: "/ipc/plugin%3Awindow%7Cminimize" },
  ])("encodes a built-in's name in the URL ($url)", ({ page, url }) => {
    expect(commandRequest(page, "plugin:window|minimize", {}).url).toBe(url);
  });

  it("leaves undefined arguments out of the body", () => {
    const request = commandRequest(desktop, "wiki_write", { page: "a.md", expectedHash: undefined });
    expect(request.init.body).toBe('{"page":"a.md"}');
  });
});

describe("createInvoke", () => {
  it("sends an empty argument object when none is given", async () => {
    const fetchReply = vi.fn<Fetch>(async () => reply(200, '"/wiki"'));
    await createInvoke(desktop, fetchReply)("wiki_root");
    expect(fetchReply).toHaveBeenCalledWith("ipc://localhost/wiki_root", {
      method: "POST",
      body: "{}",
    });
  });

  it.each([
    { name: "a string result", status: 200, body: '"/home/u/wiki"', result: "/home/u/wiki" },
    { name: "a null result", status: 200, body: "null", result: null },
    { name: "a record list", status: 200, body: '[{"id":"a.md","title":"A"}]', result: [{ id: "a.md", title: "A" }] },
  ])("resolves with $name on status 200", async ({ status, body, result }) => {
    const invoke = createInvoke(served, async () => reply(status, body));
    await expect(invoke("any")).resolves.toEqual(result);
  });

  it.each([
    { name: "the JSON string of an error reply", status: 400, body: '"Page not found: a.md"', error: "Page not found: a.md" },
    { name: "the JSON string on a server error", status: 500, body: '"disk full"', error: "disk full" },
    { name: "a body that is not a JSON string as it came", status: 403, body: "bad token", error: "bad token" },
    { name: "a JSON non-string body as it came", status: 400, body: '{"e":1}', error: '{"e":1}' },
    { name: "the status when the body is empty", status: 502, body: "", error: "HTTP status 502" },
    { name: "an unreadable success body", status: 200, body: "{oops", error: "unreadable reply: {oops" },
  ])("rejects with $name", async ({ status, body, error }) => {
    const invoke = createInvoke(desktop, async () => reply(status, body));
    await expect(invoke("any")).rejects.toBe(error);
  });

  it("rejects with a text when the transport itself fails", async () => {
    const invoke = createInvoke(desktop, async () => {
      throw new TypeError("Failed to fetch");
    });
    await expect(invoke("any")).rejects.toBe("Failed to fetch");
  });
});

describe("invoke", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("takes its transport and token from the URL the page was loaded from", async () => {
    window.history.replaceState(null, "", "/?token=from-url");
    const fetchReply = vi.fn<Fetch>(async () => reply(200, "[]"));
    vi.stubGlobal("fetch", fetchReply);
    // A fresh copy of the module, so that it reads the address set above.
    vi.resetModules();
    const { invoke } = await import("./ipc");
    // A later change of the address must not lose the token.
    window.history.replaceState(null, "", "/elsewhere");

    await expect(invoke("wiki_list_pages")).resolves.toEqual([]);
    expect(fetchReply).toHaveBeenCalledWith("/ipc/wiki_list_pages", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Diduraziv-Token": "from-url" },
      body: "{}",
    });
  });
});
