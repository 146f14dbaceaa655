// The pieces generated pages are made of: every construct of the page
// dialect, each with or without an anchor, in each place an anchor is written.
export interface Random {
  next(): number;
  below(n: number): number;
  pick<T>(items: readonly T[]): T;
}

export type Piece = (random: Random) => string;

// mulberry32: small, seeded, the same sequence for the same seed.
export function seededRandom(start: number): Random {
  let state = start >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  return { next, below: (n) => Math.floor(next() * n), pick: (items) => items[Math.floor(next() * items.length)] };
}

const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const words = ["alpha", "beta", "gamma", "delta", "**bold**", "*it*", "`code`", "[link](pages/x.md)", "$x^2$", "[[Other page]]"];

function blockId(random: Random): string {
  return "b-" + Array.from({ length: 8 }, () => letters[random.below(letters.length)]).join("");
}

function text(random: Random): string {
  return Array.from({ length: 1 + random.below(4) }, () => random.pick(words)).join(" ");
}

/** Nothing, or " ^id" at the end of the line. */
function trailing(random: Random): string {
  return random.next() < 0.5 ? ` ^${blockId(random)}` : "";
}

/** Nothing, or the anchor on a line of its own under the block, as the engine writes it. */
function lineBelow(random: Random): string {
  return random.next() < 0.5 ? `\n^${blockId(random)}` : "";
}

function listItems(random: Random, marker: () => string, depth: number): string {
  const count = 1 + random.below(3);
  const items: string[] = [];
  for (let i = 0; i < count; i++) {
    const indent = "  ".repeat(depth);
    // An empty item is what a new daily note starts with.
    const own = random.next() < 0.15 ? "" : text(random);
    items.push(`${indent}${marker()}${[own, trailing(random).trim()].filter((part) => part !== "").join(" ")}`.trimEnd());
    if (depth < 2 && random.next() < 0.3) items.push("", listItems(random, marker, depth + 1));
  }
  return items.join("\n");
}

export const pagePieces: readonly Piece[] = [
  (r) => `${"#".repeat(1 + r.below(3))} ${text(r)}${trailing(r)}`,
  (r) => `${text(r)}${trailing(r)}`,
  (r) => listItems(r, () => "- ", 0),
  (r) => listItems(r, () => "1. ", 0),
  (r) => listItems(r, () => (r.next() < 0.5 ? "- [ ] " : "- [x] "), 0),
  (r) => `> ${text(r)}${trailing(r)}`,
  (r) => `> [!${r.pick(["note", "warning", "todo", "source"])}] ${text(r)}${trailing(r)}`,
  (r) => "```" + r.pick(["js", "", "python"]) + "\nconst a = 1;\n| not | a table |\n```" + lineBelow(r),
  (r) => "```json ^" + blockId(r) + '\n{"a": 1}\n```',
  (r) => "    indented code\n    | still | code |" + lineBelow(r),
  (r) => "$$\n\\int_0^1 x\\,dx\n$$" + (r.next() < 0.5 ? lineBelow(r) : trailing(r)),
  (r) => `![${r.pick(["Chart", ""])}](img/c${r.below(3)}.png)` + (r.next() < 0.5 ? lineBelow(r) : trailing(r)),
  (r) => `| a | b |\n| --- | --- |\n| ${text(r).replace(/\|/g, "")} | 2 |` + lineBelow(r),
  (r) => `| a | b |\n| --- | --- |\n| 1 | 2 ^${blockId(r)} |`,
  (r) => `status:: ${r.pick(["done", "open"])}${trailing(r)}`,
  (r) => `[report](files/r${r.below(3)}.pdf)${trailing(r)}`,
  (r) => `source:: llm_generated\nmodel_id:: m-1\nnote:: ${text(r)}${trailing(r)}`,
  () => "<div>raw html</div>",
];
