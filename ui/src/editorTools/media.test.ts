import { describe, expect, it } from "vitest";
import { captionFor, collectImagePaths, isImagePath, isLocalPath, mediaKey, mediaKeysOf, sizeInKb } from "./media";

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
    expect(isLocalPath(path)).toBe(local);
    expect(isImagePath(path)).toBe(image);
  });
});

describe("collectImagePaths", () => {
  it("takes attachments, image lines, embeds and inline images in that order, each once", () => {
    const text = [
      "![Line](t.assets/line.png) ^b-aaaaaaaa",
      "Text ![[embed.gif]] and ![inline](<inline.webp> \"title\") and ![x](t.assets/line.png)",
      "![web](https://x.org/w.png) ![doc](t.assets/doc.pdf) ![[ spaced.jpg ]]",
    ].join("\n");
    const attachments = [{ relative_path: "t.assets/a.png" }, { relative_path: "t.assets/notes.txt" }];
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

  it("gives one image the keys of the path as written, as answered and as a file, without repeats", () => {
    expect(mediaKeysOf("t.assets/a%20b.png", "pages/t.assets/a b.png", "/w/pages/t.assets/a b.png")).toEqual([
      "t.assets/a b.png",
      "pages/t.assets/a b.png",
      "/w/pages/t.assets/a b.png",
    ]);
    expect(mediaKeysOf("a.png", "a.png", "a.png")).toEqual(["a.png"]);
  });
});

describe("what the attachments box shows", () => {
  it.each([
    [0, "0 KB"],
    [1, "1 KB"],
    [1024, "1 KB"],
    [2048, "2 KB"],
    [2049, "3 KB"],
  ])("%d bytes is %s", (bytes, text) => {
    expect(sizeInKb(bytes)).toBe(text);
  });

  it.each([
    ["t.assets/shot.png", "shot"],
    ["t.assets\\archive.tar.gz", "archive.tar"],
    ["t.assets/.png", ".png"],
    ["", "image"],
  ])("an image attached as %j is captioned %j", (path, caption) => {
    expect(captionFor(path)).toBe(caption);
  });
});
