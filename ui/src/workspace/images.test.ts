import { describe, expect, it } from "vitest";
import { collectImagePaths, isLocalImagePath, loadImageUrls, mediaKey, resolveImageUrl } from "./images";

describe("the images of a page", () => {
  it.each([
    { path: "img/a.png", local: true },
    { path: "img/a.JPEG?x=1#top", local: true },
    { path: "a.svg", local: true },
    { path: "a.pdf", local: false },
    { path: "HTTPS://x/a.png", local: false },
    { path: "data:image/png;base64,AA", local: false },
    { path: "asset://localhost/a.png", local: false },
    { path: "file:///a.png", local: false },
  ])("$path is a local image: $local", ({ path, local }) => {
    expect(isLocalImagePath(path)).toBe(local);
  });

  it("collects attachments, image lines, embeds and inline images once each, in that order", () => {
    const text = [
      "![Chart](img/c.png) ^b-abc12345",
      "Inline ![x](<img/d.png> \"title\") ![sp](<img/d e.png>) and ![[img/e.gif]] and ![[notes.md]]",
      "![web](https://x/y.png) ![again](img/c.png)",
    ].join("\n");
    expect(collectImagePaths(text, ["p.assets/a.png", "p.assets/report.pdf"])).toEqual([
      "p.assets/a.png",
      "img/c.png",
      "img/e.gif",
      "img/d.png",
    ]);
  });

  it.each([
    { path: "img/a%20b.png", key: "img/a b.png" },
    { path: "img\\win.png", key: "img/win.png" },
    { path: "img/%E0%A4%A.png", key: "img/%E0%A4%A.png" },
  ])("the media key of $path is $key", ({ path, key }) => {
    expect(mediaKey(path)).toBe(key);
  });

  it("finds a loaded image under each spelling of its path and skips one that failed", async () => {
    const urls = await loadImageUrls(
      async (path) => {
        if (path === "img/broken.png") throw "io error: gone";
        return { path: `pages/${path}`, data_url: `data:${path}` };
      },
      "/w",
      "pages/p.md",
      "![a](img/a%20b.png)\n\n![b](img/broken.png)\n",
      [],
    );
    expect(urls).toEqual({
      "img/a b.png": "data:img/a%20b.png",
      "pages/img/a b.png": "data:img/a%20b.png",
      "/w/pages/img/a b.png": "data:img/a%20b.png",
    });
    expect(resolveImageUrl(urls, "/w/pages/img/a%20b.png")).toBe("data:img/a%20b.png");
    expect(resolveImageUrl(urls, "https://x/y.png")).toBe("https://x/y.png");
    expect(resolveImageUrl(urls, "/w/pages/img/broken.png")).toBe("/w/pages/img/broken.png");
  });
});
