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
  return processor.parse(text);
}

export function writeMarkdown(node: Nodes): string {
  const root: Root = node.type === "root" ? node : { type: "root", children: [node as Root["children"][number]] };
  return processor.stringify(root);
}
