import type { Nodes } from "mdast";

/** The node's text: its value (an image's alt) and its descendants', without separators. */
export function plainText(node: Nodes): string {
  if (node.type === "image") return node.alt ?? "";
  if ("value" in node && typeof node.value === "string") return node.value;
  if ("children" in node) return (node.children as Nodes[]).map(plainText).join("");
  return "";
}
