import { describe, expect, it } from "vitest";
import { collectImagePaths, isLocalImagePath, mediaKey } from "./images";

describe("local image paths", () => {
  it.each([
    ["a.png", true, true],
    ["A.JPEG?v=2", true, true],
    ["x.svg#frag", true, true],
    ["notes.pdf", true, false],
    ["photo.png.txt", true, false],
    ["https://x.org/a.png", false, true],
    ["DATA:image/png;base64,xx", false, false],
    ["blob:abc", false, false],
    ["asset://localhost/a.png", false, true],
    ["file:///a.png", false, true],
  ])("%j: local %s, image %s", (path, local, image) => {
    expect(isLocalImagePath(path)).toBe(local && image);
  });
});

describe("collectImagePaths", () => {
  it("takes attachments, image lines, embeds and inline images in that order, each once", () => {
    const text = [
      "![Line](t.assets/line.png) ^b-aaaaaaaa",
      "Text ![[embed.gif]] and ![inline](<inline.webp> \"title\") and ![x](t.assets/line.png)",
      "![web](https://x.org/w.png) ![doc](t.assets/doc.pdf) ![[ spaced.jpg ]]",
    ].join("\n");
    const attachments = ["t.assets/a.png", "t.assets/notes.txt"];
    expect(collectImagePaths(text, attachments)).toEqual([
      "t.assets/a.png",
      "t.assets/line.png",
      "embed.gif",
      "spaced.jpg",
      "inline.webp",
    ]);
  });

  it("finds nothing in a page without images", () => {
    expect(collectImagePaths("# Title\n\n[link](a.png) ![[no-image.md]]", [])).toEqual([]);
  });
});

describe("media keys", () => {
  it.each([
    ["t.assets/my%20photo.png", "t.assets/my photo.png"],
    ["t.assets\\a.png", "t.assets/a.png"],
    ["bad%E0%A4%A.png", "bad%E0%A4%A.png"],
    ["%5Cwin%5Cpath.png", "/win/path.png"],
  ])("%j is kept as %j", (path, key) => {
    expect(mediaKey(path)).toBe(key);
  });

});
