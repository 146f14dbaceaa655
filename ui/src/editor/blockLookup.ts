// Finding a block by its id walks the document from its start, and every
// block the editor draws with a view of its own (quotes, custom blocks)
// looks itself up that way when it is drawn: a slice of a long page cost a
// walk of the page for each such block in it. From the second look-up in
// one version of the document on, one walk has indexed that version.
import { getPmSchema, isNodeBlock, nodeToBlock } from "@blocknote/core";
import type { Node } from "@tiptap/pm/model";
import type { WikiEditor } from "./schema";

/** Each block node by id; an id held twice finds its first, as the walk does. */
function blocksById(doc: Node): Map<string, Node> {
  const byId = new Map<string, Node>();
  doc.descendants((node) => {
    const id = node.attrs.id as unknown;
    if (isNodeBlock(node) && typeof id === "string" && !byId.has(id)) byId.set(id, node);
    return true;
  });
  return byId;
}

/** Makes `editor.getBlock` answer from an index of the document once it is asked twice. */
export function indexBlockLookups(editor: WikiEditor): void {
  const walkFor = editor.getBlock.bind(editor);
  let lastDoc: Node | undefined;
  let index: Map<string, Node> | undefined;
  editor.getBlock = ((identifier: string | { id: string }) => {
    const doc = editor.transact((tr) => tr.doc);
    if (doc !== lastDoc) {
      lastDoc = doc;
      index = undefined;
      return walkFor(identifier as never);
    }
    index ??= blocksById(doc);
    const node = index.get(typeof identifier === "string" ? identifier : identifier.id);
    return node === undefined ? undefined : nodeToBlock(node, getPmSchema(doc));
  }) as typeof editor.getBlock;
}
