import { describe, expect, it, vi } from "vitest";
import type { Invoke } from "./ipc";
import { IMAGE_FILTER, assetUrl, createShell, type Shell } from "./shell";

function recording(answer: unknown = null) {
  const send = vi.fn(async () => answer as never);
  return { send, shell: createShell(send as unknown as Invoke) };
}

describe("shell", () => {
  it.each([
    { name: "startDragging", run: (s: Shell) => s.startDragging(), command: "plugin:window|start_dragging" },
    { name: "toggleMaximize", run: (s: Shell) => s.toggleMaximize(), command: "plugin:window|toggle_maximize" },
    { name: "minimize", run: (s: Shell) => s.minimize(), command: "plugin:window|minimize" },
    { name: "close", run: (s: Shell) => s.close(), command: "plugin:window|close" },
  ])("$name sends $command for the main window", async ({ run, command }) => {
    const { send, shell } = recording();
    await run(shell);
    expect(send).toHaveBeenCalledWith(command, { label: "main" });
  });

  it("writes clipboard text under the key text", async () => {
    const { send, shell } = recording();
    await shell.writeClipboardText("((b-abc))");
    expect(send).toHaveBeenCalledWith("plugin:clipboard-manager|write_text", { text: "((b-abc))" });
  });

  it.each([
    { name: "no filter", filters: undefined, sent: [] },
    { name: "the image filter", filters: [IMAGE_FILTER], sent: [IMAGE_FILTER] },
  ])("asks for one file with $name, in frozen options", async ({ filters, sent }) => {
    const { send, shell } = recording("/tmp/a.png");
    await shell.openFile(filters);
    const [command, args] = send.mock.calls[0] as unknown as [string, { options: object }];
    expect(command).toBe("plugin:dialog|open");
    expect(args.options).toEqual({ multiple: false, directory: false, filters: sent });
    expect(Object.isFrozen(args.options)).toBe(true);
  });

  it.each([
    { name: "a path", answer: "/tmp/a.png", path: "/tmp/a.png" },
    { name: "a list of paths", answer: ["/tmp/b.png", "/tmp/c.png"], path: "/tmp/b.png" },
    { name: "an empty list", answer: [], path: null },
    { name: "nothing (cancelled)", answer: null, path: null },
  ])("takes the first path from $name", async ({ answer, path }) => {
    await expect(recording(answer).shell.openFile()).resolves.toBe(path);
  });

  it.each([
    { ending: "a chosen file", event: "change", chosen: true },
    { ending: "a cancel", event: "cancel", chosen: false },
  ])("picks through the browser's own file input when serve says so, which goes with $ending", async ({ event, chosen }) => {
    const file = new File(["png"], "picked.png", { type: "image/png" });
    const picked = recording({ pick: "browser" }).shell.openFile([IMAGE_FILTER]);
    await vi.waitFor(() => expect(document.querySelector('body > input[type="file"]')).not.toBeNull());
    const input = document.querySelector<HTMLInputElement>('body > input[type="file"]')!;
    expect(input.multiple).toBe(false);
    expect(input.hidden).toBe(true);
    expect(input.accept).toBe(".png,.jpg,.jpeg,.gif,.webp,.svg");
    if (chosen) Object.defineProperty(input, "files", { value: [file] });
    input.dispatchEvent(new Event(event));
    await expect(picked).resolves.toBe(chosen ? file : null);
    expect(document.querySelector('input[type="file"]')).toBeNull();
  });

  it("hands a browser's file over as an upload that is discarded however the use ends", async () => {
    const file = new File(["# Notes\n"], "field notes.md");
    for (const fails of [false, true]) {
      const send = vi.fn(async () => null as never);
      const upload = vi.fn(async () => "/w/.index/uploads/Ab12Cd/field notes.md" as never);
      const shell = createShell(send as unknown as Invoke, upload);
      const use = vi.fn(async (path: string) => {
        if (fails) throw "import failed";
        return path.length;
      });
      const done = shell.withPath(file, use);
      await (fails ? expect(done).rejects.toBe("import failed") : expect(done).resolves.toBe(39));
      expect(upload).toHaveBeenCalledWith("serve_upload", file, { name: "field notes.md" });
      expect(use).toHaveBeenCalledWith("/w/.index/uploads/Ab12Cd/field notes.md");
      expect(send).toHaveBeenCalledWith("serve_discard_upload", { path: "/w/.index/uploads/Ab12Cd/field notes.md" });
    }
    const upload = vi.fn();
    const { send } = recording();
    await expect(createShell(send as unknown as Invoke, upload).withPath("/tmp/a.md", async (p) => p)).resolves.toBe(
      "/tmp/a.md",
    );
    expect(upload).not.toHaveBeenCalled();
    expect(send).not.toHaveBeenCalled();
  });

  it("passes a refusal on unchanged", async () => {
    const send = (async () => {
      throw "Command plugin:window|minimize not allowed by ACL";
    }) as Invoke;
    await expect(createShell(send).minimize()).rejects.toBe(
      "Command plugin:window|minimize not allowed by ACL",
    );
  });

  it.each([
    { path: "/home/u/.kelvo/wiki/a.assets/x.png", url: "asset://localhost/%2Fhome%2Fu%2F.kelvo%2Fwiki%2Fa.assets%2Fx.png" },
    { path: "/tmp/a b#?.png", url: "asset://localhost/%2Ftmp%2Fa%20b%23%3F.png" },
    { path: "/tmp/图.png", url: "asset://localhost/%2Ftmp%2F%E5%9B%BE.png" },
  ])("assetUrl encodes $path", ({ path, url }) => {
    expect(assetUrl(path)).toBe(url);
  });
});
