// The one CommonMark + GFM processor of the front end: parses with source
// positions, and writes single nodes in the wiki's own style.
import type { Nodes, Root } from "mdast";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkStringify from "remark-stringify";
import { unified } from "unified";

const processor = unified()
  .use(remarkParse)
  .use(remarkGfm)
  .use(remarkStringify, {
    bullet: "-",
    fences: true,
    listItemIndent: "one",
    rule: "-",
    ruleSpaces: false,
  })
  .freeze();

export function parseMarkdown(text: string): Root {
  const root = parseClosingFenceAnchors(text);
  joinSplitIndentedCode(root, text);
  return root;
}

/** A line that may close a fence and carry an anchor: container marks, the fence, one anchor. */
const fenceAnchorLine = /^([ \t>]*)(`{3,}|~{3,})([ \t]+)\^(b-[A-Za-z0-9]{8})[ \t]*$/;

interface FenceAnchor {
  /** 1-based, as the parser counts. */
  line: number;
  /** Offset of the "^". */
  at: number;
  fence: string;
  id: string;
}

function fenceAnchors(text: string): FenceAnchor[] {
  const found: FenceAnchor[] = [];
  const ends = /\r\n|\r|\n/g;
  let start = 0;
  for (let line = 1; start <= text.length; line++) {
    const end = ends.exec(text);
    const stop = end ? end.index : text.length;
    const match = fenceAnchorLine.exec(text.slice(start, stop));
    if (match) {
      const at = start + match[1].length + match[2].length + match[3].length;
      found.push({ line, at, fence: match[2], id: match[4] });
    }
    if (!end) break;
    start = end.index + end[0].length;
  }
  return found;
}

function codeNodes(node: Nodes, out: Code[] = []): Code[] {
  if (node.type === "code") out.push(node);
  if ("children" in node) for (const child of node.children as Nodes[]) codeNodes(child, out);
  return out;
}

/** The fence a code node opens with, when it is fenced. */
function openingFence(node: Code, text: string): string | undefined {
  const start = node.position?.start.offset;
  return start === undefined ? undefined : /^(`{3,}|~{3,})/.exec(text.slice(start))?.[1];
}

/** `text` with the anchors of `lines` blanked: offsets and lines stay. */
function blanked(text: string, lines: readonly FenceAnchor[]): string {
  let out = "";
  let from = 0;
  for (const { at, id } of lines) {
    out += text.slice(from, at) + " ".repeat(id.length + 1);
    from = at + id.length + 1;
  }
  return out + text.slice(from);
}

/** Whether the fence-and-anchor line closes the fenced code `node`, read with the anchor blanked. */
function closes(node: Code, line: FenceAnchor, text: string): boolean {
  const fence = openingFence(node, text);
  const { start, end } = node.position!;
  return !!fence && start.line < line.line && end.line === line.line && line.fence[0] === fence[0] && line.fence.length >= fence.length;
}

/**
 * CommonMark lets no text follow a closing fence, so a line written as the
 * fence and the block's anchor leaves the block open to the end of its
 * container. The text is read with every such line's anchor blanked
 * (offsets and lines stay); the lines that then close a fenced block keep
 * the blank, and the block's node carries the id as `data.closingAnchor`.
 * The others are read again as written: there the anchor is code, or an
 * opening fence's info.
 */
function parseClosingFenceAnchors(text: string): Root {
  const candidates = fenceAnchors(text);
  if (candidates.length === 0) return processor.parse(text);
  const all = blanked(text, candidates);
  let root = processor.parse(all);
  const fenced = codeNodes(root);
  const closers = candidates.filter((line) => fenced.some((node) => closes(node, line, all)));
  const closing = new Map(closers.map((line) => [line.line, line.id]));
  if (closers.length < candidates.length) root = processor.parse(blanked(text, closers));
  for (const node of codeNodes(root)) {
    const id = node.position ? closing.get(node.position.end.line) : undefined;
    if (id) node.data = { ...node.data, closingAnchor: id } as Code["data"];
  }
  return root;
}

type Code = Nodes & { type: "code" };

const blockContainers = new Set(["root", "list", "listItem", "blockquote", "footnoteDefinition"]);

/** Whether a code node is indented code: its first line starts four columns in. */
function isIndentedCode(node: Nodes, text: string): node is Code {
  if (node.type !== "code") return false;
  const start = node.position?.start.offset;
  return start !== undefined && /^(?: {4}| {0,3}\t)/.test(text.slice(start, start + 4));
}

/** A line between two pieces of indented code, as the code holds it: four columns less. */
function codeLine(line: string): string {
  return line.replace(/^(?: {1,4}| {0,3}\t)/, "");
}

/**
 * Indented code runs on across blank lines, so two pieces of it with only
 * blank lines between are one block. The parser splits one line by line
 * below an empty list item; joined, the block is the one the engine reads.
 */
function joinSplitIndentedCode(parent: Nodes, text: string): void {
  // Code stands only among blocks: inline content is not walked.
  if (!blockContainers.has(parent.type) || !("children" in parent)) return;
  const children = parent.children as Nodes[];
  for (let k = 0; k < children.length; k++) {
    const node = children[k];
    joinSplitIndentedCode(node, text);
    const previous = children[k - 1];
    if (!previous || !isIndentedCode(previous, text) || !isIndentedCode(node, text)) continue;
    const between = text.slice(previous.position!.end.offset, node.position!.start.offset);
    if (!/^[ \t]*(?:\r?\n[ \t]*)+$/.test(between)) continue;
    const gap = between.split(/\r?\n/).slice(1, -1).map(codeLine);
    previous.value = [previous.value, ...gap, node.value].join("\n");
    previous.position!.end = node.position!.end;
    children.splice(k, 1);
    k--;
  }
}

export function writeMarkdown(node: Nodes): string {
  const root: Root = node.type === "root" ? node : { type: "root", children: [node as Root["children"][number]] };
  return processor.stringify(root);
}
