// The outline of the open page as the back end indexed it, and how an editor
// block is matched to one of its blocks.

/** The fields of a block record that the workspace reads. */
export interface OutlineBlock {
  id: string;
  page_id: string;
  kind: string;
  content: string;
  refs?: { kind: string; target: string }[];
}

export interface OutlineNode {
  block: OutlineBlock | null;
  children: OutlineNode[];
}

/** Every block below the root, depth first, each before its children. */
export function flattenOutline(outline: OutlineNode | null): OutlineBlock[] {
  const out: OutlineBlock[] = [];
  const visit = (node: OutlineNode) => {
    if (node.block) out.push(node.block);
    node.children.forEach(visit);
  };
  outline?.children.forEach(visit);
  return out;
}

export const kindAndTextKey = (kind: string, text: string) => `${kind}:${text.trim()}`;

export function blocksByKindAndText(blocks: readonly OutlineBlock[]): Map<string, OutlineBlock> {
  const map = new Map<string, OutlineBlock>();
  for (const block of blocks) {
    if (block.content.trim() === "") continue;
    const key = kindAndTextKey(block.kind, block.content);
    if (!map.has(key)) map.set(key, block);
  }
  return map;
}

/** The fields of an editor block that the selection tracking reads. */
export interface EditorBlockLike {
  id: string;
  type: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: EditorBlockLike[];
}

export function indexKind(type: string): string {
  if (type === "heading") return "heading";
  if (type === "codeBlock") return "code";
  if (type === "quote" || type === "table" || type === "image") return type;
  if (type.includes("ListItem")) return "list_item";
  return "paragraph";
}

export function editorPlainText(block: EditorBlockLike): string {
  const content = block.content;
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) return "";
  return content
    .map((item: unknown) => {
      if (typeof item === "string") return item;
      const record = (item ?? {}) as { text?: unknown; content?: unknown };
      if (typeof record.text === "string") return record.text;
      if (typeof record.content === "string") return record.content;
      return "";
    })
    .join("");
}

/** The block with that id anywhere in the tree, depth first, children after their parent. */
export function findInTree<B extends EditorBlockLike>(blocks: readonly B[], id: string): B | null {
  for (const block of blocks) {
    if (block.id === id) return block;
    const inner = findInTree((block.children ?? []) as B[], id);
    if (inner) return inner;
  }
  return null;
}

export function codeLanguageOf(block: EditorBlockLike): string {
  const language = block.props?.language;
  const trimmed = typeof language === "string" ? language.trim() : "";
  return trimmed === "" ? "text" : trimmed;
}
