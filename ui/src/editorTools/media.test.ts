import { describe, expect, it } from "vitest";
import { captionFor, mediaKeysOf, sizeInKb } from "./media";

describe("media keys", () => {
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
