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
  const root = processor.parse(text);
  joinSplitIndentedCode(root, text);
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
