// The common shapes read without the parser give exactly the parser's nodes,
// positions included, and every other text is left to the parser. Seeded
// texts of lines built from the shapes and from characters that start
// markup, in every arrangement of blank lines. DIALECT_SEED=<n> replays a run.
import { describe, expect, it } from "vitest";
import { seededRandom } from "../../e2e/pagePieces";
import { parseMarkdown } from "./processor";
import { readSimpleBlocks } from "./simpleBlocks";

const parsed = (text: string) => parseMarkdown(text).children;

describe("the common shapes", () => {
  const texts: [string, string][] = [
    ["a paragraph", "plain words [[Topic 00012]] more. ^b-a1b2c3d4\n"],
    ["headings of each depth", "# one\n\n###### six ^b-x\n"],
    ["a bullet item and a quote", "- an item [[Other]] ^b-x\n\n> a quote ^b-y\n\n"],
    ["letters of other scripts and outside the basic plane", "Öl и 中文 x 😀\n\n- y 😀\n"],
    ["a wiki link first", "[[Page]] starts it\n\n- [[Page]] too\n"],
    ["blank lines before, between and after", "\n\nfirst\n\n\n\nsecond\n\n\n"],
    ["no newline at the end", "## last ^b-x"],
    ["an empty text", ""],
  ];
  it.each(texts)("%s: read as the parser reads it", (_, text) => {
    expect(readSimpleBlocks(text)).toEqual(parsed(text));
  });
});

describe("left to the parser", () => {
  const texts: [string, string][] = [
    ["two lines of one paragraph", "one\ntwo\n"],
    ["a setext heading", "Title\n===\n"],
    ["items of one list", "- a\n\n- b\n"],
    ["inline markup", "a *b* c\n"],
    ["a link", "see [x](pages/x.md)\n"],
    ["an entity", "a &amp; b\n"],
    ["a bare web address", "see www.example.com\n"],
    ["an address with a scheme", "see https://example.com\n"],
    ["an e-mail address", "write to a@example.com\n"],
    ["a definition", "[[x]]: y\n"],
    ["a footnote call", "text[^1]\n"],
    ["a heading's closing run", "## title ##\n"],
    ["a task item", "- [ ] task\n"],
    ["an ordered item", "1. one\n"],
    ["a trailing space", "words \n"],
    ["a blank line of spaces", "a\n  \nb\n"],
    ["an indent", "  a\n"],
    ["a CRLF line end", "a\r\n"],
  ];
  it.each(texts)("%s", (_, text) => expect(readSimpleBlocks(text)).toBeNull());
});

describe("seeded texts", () => {
  const seed = Number(process.env.DIALECT_SEED ?? Date.now() % 2 ** 31);
  const random = seededRandom(seed);
  // Lines of the common shapes, most with one spot of what may start markup
  // put in: alone, or around a word as markup is written.
  const plain = ["word", "Über", "😀", "[[Topic 00001]]", "^b-a1b2c3d4", "x."];
  const tricky = [
    "[", "]", "(", ")", "!", "#", "-", "+", "=", "|", ">", "1.", ":", "::", "$", "$$", "%", "'", '"', "^", "\u00a0",
    "\u200b", "*", "**", "_", "~~", "`", "<", "<b>", "&amp;", "&", "\\", "\\*", "@", "a@b.cd", "www.x.org",
    "http://x", "[^n]", "](x)", "]:", " ", "  ", "\t", "\r", "\n", "\n=", "\n-", "\n- ", "\n\n- ", "\n> ", "\n  ", "\n|-|",
  ];
  const leads = ["", "", "", "# ", "## ", "###### ", "- ", "> "];
  const oddLeads = ["####### ", "#", "-", ">", "* ", "+ ", "1. ", "- [ ] ", "[[a]] ", " ", "[a]: x ", "~~~ ", "``` "];
  const line = () => random.pick(leads) + Array.from({ length: 1 + random.below(5) }, () => random.pick(plain)).join(" ");
  const spot = (text: string) => {
    const at = random.below(text.length + 1);
    const mark = random.pick(tricky);
    const around = random.next() < 0.5 ? mark + random.pick(plain) + mark : mark;
    return text.slice(0, at) + around + text.slice(at);
  };
  const text = () => {
    let page = random.next() < 0.1 ? random.pick(oddLeads) + line() : line();
    for (let k = random.below(6); k > 0; k--) page += random.pick(["\n\n", "\n\n", "\n\n", "\n\n", "\n", "\n\n\n"]) + line();
    page += random.pick(["", "\n", "\n\n"]);
    return random.next() < 0.6 ? spot(page) : page;
  };
  const texts = Array.from({ length: 4000 }, text);

  it(`are read as the parser reads them where read at all (seed ${seed})`, () => {
    let read = 0;
    for (const page of texts) {
      const nodes = readSimpleBlocks(page);
      if (nodes === null) continue;
      read++;
      expect(nodes, JSON.stringify(page)).toEqual(parsed(page));
    }
    // Enough of them are read here for the comparison to mean something.
    expect(read).toBeGreaterThan(texts.length / 20);
    expect(read).toBeLessThan(texts.length);
  });
});
