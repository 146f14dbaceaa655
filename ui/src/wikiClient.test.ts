import { describe, expect, it, vi } from "vitest";
import type { Invoke } from "./ipc";
import { createWikiClient, type WikiClient } from "./wikiClient";

function recording() {
  const send = vi.fn(async () => "reply" as never) as unknown as ReturnType<typeof vi.fn> & Invoke;
  return { send, client: createWikiClient(send) };
}

// One record that every block operation takes: passed on as it is.
const op = {
  page: "a.md",
  block_id: "b-1",
  position: { type: "last" as const },
  kind: "paragraph" as const,
  content: "x",
  dry_run: true,
};
const query = { text: "x", include_pages: true, page_kind: "concept" };
const update = { verification: "approved" as const, reviewed_by: "user", reviewed_at: 7, clear_review_note: false };

// Each row: how a screen calls the method, and the request that must go out.
const calls: Array<{
  name: string;
  run: (w: WikiClient) => Promise<unknown>;
  command: string;
  args: Record<string, unknown>;
}> = [
  { name: "root", run: (w) => w.root(), command: "wiki_root", args: {} },
  { name: "list", run: (w) => w.list("pages"), command: "wiki_list", args: { path: "pages" } },
  { name: "listPages", run: (w) => w.listPages(), command: "wiki_list_pages", args: {} },
  { name: "getPage", run: (w) => w.getPage("a.md"), command: "wiki_get_page", args: { page: "a.md" } },
  { name: "read", run: (w) => w.read("a.md"), command: "wiki_read", args: { page: "a.md" } },
  {
    name: "write with a hash",
    run: (w) => w.write("a.md", "# A\n", "h1"),
    command: "wiki_write",
    args: { page: "a.md", content: "# A\n", expectedHash: "h1" },
  },
  {
    name: "write of a new page sends no hash key",
    run: (w) => w.write("a.md", ""),
    command: "wiki_write",
    args: { page: "a.md", content: "" },
  },
  {
    name: "replacePage",
    run: (w) => w.replacePage("a.md", "x", "h"),
    command: "wiki_replace_page",
    args: { page: "a.md", content: "x", expectedHash: "h" },
  },
  {
    name: "replacePage without a hash",
    run: (w) => w.replacePage("a.md", "x"),
    command: "wiki_replace_page",
    args: { page: "a.md", content: "x" },
  },
  { name: "outline", run: (w) => w.outline("a.md"), command: "wiki_outline", args: { page: "a.md" } },
  {
    name: "getBlock asks for the subtree by default",
    run: (w) => w.getBlock("b-1"),
    command: "wiki_get_block",
    args: { id: "b-1", includeSubtree: true },
  },
  {
    name: "getBlock as the screens call it",
    run: (w) => w.getBlock("b-1", false),
    command: "wiki_get_block",
    args: { id: "b-1", includeSubtree: false },
  },
  { name: "search", run: (w) => w.search(query), command: "wiki_search", args: { query } },
  {
    name: "searchUnified",
    run: (w) => w.searchUnified(query),
    command: "wiki_search_unified",
    args: { query },
  },
  { name: "ask default limit", run: (w) => w.ask("why?"), command: "wiki_ask", args: { question: "why?", limit: 8 } },
  { name: "ask with a limit", run: (w) => w.ask("why?", 3), command: "wiki_ask", args: { question: "why?", limit: 3 } },
  { name: "backlinks", run: (w) => w.backlinks("b-1"), command: "wiki_backlinks", args: { target: "b-1" } },
  { name: "deadRefs", run: (w) => w.deadRefs(), command: "wiki_dead_refs", args: {} },
  { name: "health", run: (w) => w.health(), command: "wiki_health", args: {} },
  { name: "orphans default limit", run: (w) => w.orphans(), command: "wiki_orphans", args: { limit: 100 } },
  { name: "orphans with a limit", run: (w) => w.orphans(0), command: "wiki_orphans", args: { limit: 0 } },
  { name: "duplicateAnchors", run: (w) => w.duplicateAnchors(), command: "wiki_duplicate_anchors", args: {} },
  { name: "ambiguousLinks", run: (w) => w.ambiguousLinks(), command: "wiki_ambiguous_links", args: {} },
  { name: "unanchoredPages", run: (w) => w.unanchoredPages(), command: "wiki_unanchored_pages", args: {} },
  {
    name: "queryProperties",
    run: (w) => w.queryProperties([{ key: "k", value: "v" }]),
    command: "wiki_query_properties",
    args: { filters: [{ key: "k", value: "v" }] },
  },
  { name: "graph of the whole wiki sends no key", run: (w) => w.graph(), command: "wiki_graph", args: {} },
  { name: "graph of a scope", run: (w) => w.graph("pages/"), command: "wiki_graph", args: { scope: "pages/" } },
  {
    name: "neighbors defaults",
    run: (w) => w.neighbors("a.md"),
    command: "wiki_neighbors",
    args: { id: "a.md", depth: 2, limit: 120 },
  },
  {
    name: "neighbors with depth and limit",
    run: (w) => w.neighbors("a.md", 1, 5),
    command: "wiki_neighbors",
    args: { id: "a.md", depth: 1, limit: 5 },
  },
  { name: "reviewQueue without status", run: (w) => w.reviewQueue(), command: "wiki_review_queue", args: {} },
  {
    name: "reviewQueue with status",
    run: (w) => w.reviewQueue("flagged"),
    command: "wiki_review_queue",
    args: { status: "flagged" },
  },
  {
    name: "reviewHistory",
    run: (w) => w.reviewHistory("b-1"),
    command: "wiki_review_history",
    args: { blockId: "b-1" },
  },
  { name: "writeBlock", run: (w) => w.writeBlock(op), command: "wiki_write_block", args: { op } },
  { name: "updateBlock", run: (w) => w.updateBlock(op), command: "wiki_update_block", args: { op } },
  { name: "deleteBlock", run: (w) => w.deleteBlock(op), command: "wiki_delete_block", args: { op } },
  { name: "moveBlock", run: (w) => w.moveBlock(op), command: "wiki_move_block", args: { op } },
  {
    name: "renamePage",
    run: (w) => w.renamePage("a.md", "b.md"),
    command: "wiki_rename_page",
    args: { from: "a.md", to: "b.md" },
  },
  { name: "deletePage", run: (w) => w.deletePage("a.md"), command: "wiki_delete_page", args: { page: "a.md" } },
  {
    name: "assignAnchors",
    run: (w) => w.assignAnchors("a.md"),
    command: "wiki_assign_anchors",
    args: { page: "a.md" },
  },
  {
    name: "rewriteRef",
    run: (w) => w.rewriteRef("[[A]]", "[[B]]"),
    command: "wiki_rewrite_ref",
    args: { from: "[[A]]", to: "[[B]]" },
  },
  {
    name: "setMeta",
    run: (w) => w.setMeta("b-1", update),
    command: "wiki_set_block_meta",
    args: { blockId: "b-1", update },
  },
  {
    name: "setProperty with a value",
    run: (w) => w.setProperty("b-1", "status", "done"),
    command: "wiki_set_property",
    args: { blockId: "b-1", key: "status", value: "done" },
  },
  {
    name: "setProperty without a value removes it",
    run: (w) => w.setProperty("b-1", "status"),
    command: "wiki_set_property",
    args: { blockId: "b-1", key: "status" },
  },
  {
    name: "attachMedia",
    run: (w) => w.attachMedia("a.md", "/tmp/x.png"),
    command: "wiki_attach_media",
    args: { page: "a.md", sourcePath: "/tmp/x.png" },
  },
  {
    name: "attachMediaBytes",
    run: (w) => w.attachMediaBytes("a.md", "x.png", [137, 80]),
    command: "wiki_attach_media_bytes",
    args: { page: "a.md", fileName: "x.png", bytes: [137, 80] },
  },
  {
    name: "listAttachments",
    run: (w) => w.listAttachments("a.md"),
    command: "wiki_list_attachments",
    args: { page: "a.md" },
  },
  {
    name: "mediaDataUrl",
    run: (w) => w.mediaDataUrl("a.md", "a.assets/x.png"),
    command: "wiki_media_data_url",
    args: { page: "a.md", path: "a.assets/x.png" },
  },
  {
    name: "deleteAttachment",
    run: (w) => w.deleteAttachment("a.md", "a.assets/x.png"),
    command: "wiki_delete_attachment",
    args: { page: "a.md", relativePath: "a.assets/x.png" },
  },
  {
    name: "renameAttachment",
    run: (w) => w.renameAttachment("a.md", "a.assets/x.png", "y.png"),
    command: "wiki_rename_attachment",
    args: { page: "a.md", relativePath: "a.assets/x.png", newName: "y.png" },
  },
  {
    name: "fixDuplicateAnchor",
    run: (w) => w.fixDuplicateAnchor("b-1"),
    command: "wiki_fix_duplicate_anchor",
    args: { anchor: "b-1" },
  },
  { name: "reindex default", run: (w) => w.reindex(), command: "wiki_reindex", args: { full: false } },
  { name: "reindex full", run: (w) => w.reindex(true), command: "wiki_reindex", args: { full: true } },
  { name: "stats", run: (w) => w.stats(), command: "wiki_stats", args: {} },
  { name: "newDaily without content", run: (w) => w.newDaily(), command: "wiki_new_daily", args: {} },
  {
    name: "newDaily with content",
    run: (w) => w.newDaily("- x\n"),
    command: "wiki_new_daily",
    args: { content: "- x\n" },
  },
  { name: "import", run: (w) => w.import("/d/a.pdf"), command: "wiki_import", args: { sourcePath: "/d/a.pdf" } },
  { name: "ingest", run: (w) => w.ingest("/d/a.pdf"), command: "wiki_ingest", args: { sourcePath: "/d/a.pdf" } },
  {
    name: "ingestStart with only a path",
    run: (w) => w.ingestStart("/d/a.pdf"),
    command: "wiki_ingest_start",
    args: { sourcePath: "/d/a.pdf", autoApply: false },
  },
  {
    name: "ingestStart with instructions",
    run: (w) => w.ingestStart("/d/a.pdf", "be brief", true),
    command: "wiki_ingest_start",
    args: { sourcePath: "/d/a.pdf", instructions: "be brief", autoApply: true },
  },
  {
    name: "maintenanceStart defaults",
    run: (w) => w.maintenanceStart(),
    command: "wiki_maintenance_start",
    args: { autoApply: false, fullReindex: false },
  },
  {
    name: "maintenanceStart with everything",
    run: (w) => w.maintenanceStart("links", true, true),
    command: "wiki_maintenance_start",
    args: { instructions: "links", autoApply: true, fullReindex: true },
  },
  { name: "workflowList default", run: (w) => w.workflowList(), command: "wiki_workflow_list", args: { limit: 50 } },
  { name: "workflowList of 20", run: (w) => w.workflowList(20), command: "wiki_workflow_list", args: { limit: 20 } },
  {
    name: "workflowStatus",
    run: (w) => w.workflowStatus("t1"),
    command: "wiki_workflow_status",
    args: { taskId: "t1" },
  },
  { name: "workflowApply", run: (w) => w.workflowApply("t1"), command: "wiki_workflow_apply", args: { taskId: "t1" } },
  {
    name: "workflowCancel",
    run: (w) => w.workflowCancel("t1"),
    command: "wiki_workflow_cancel",
    args: { taskId: "t1" },
  },
  {
    name: "workflowResume",
    run: (w) => w.workflowResume("t1"),
    command: "wiki_workflow_resume",
    args: { taskId: "t1" },
  },
  {
    name: "exportMetadata",
    run: (w) => w.exportMetadata("backup.json"),
    command: "wiki_export_metadata",
    args: { path: "backup.json" },
  },
  {
    name: "importMetadata defaults",
    run: (w) => w.importMetadata("backup.json"),
    command: "wiki_import_metadata",
    args: { path: "backup.json", replace: false, dryRun: false },
  },
  {
    name: "importMetadata replacing, dry run",
    run: (w) => w.importMetadata("backup.json", true, true),
    command: "wiki_import_metadata",
    args: { path: "backup.json", replace: true, dryRun: true },
  },
];

describe("wikiClient", () => {
  it.each(calls)("$name sends $command", async ({ run, command, args }) => {
    const { send, client } = recording();
    await expect(run(client)).resolves.toBe("reply");
    expect(send).toHaveBeenCalledTimes(1);
    const [sentCommand, sentArgs] = send.mock.calls[0];
    expect(sentCommand).toBe(command);
    // Exact keys: an absent optional must not travel as an undefined key.
    expect(Object.keys(sentArgs).sort()).toEqual(Object.keys(args).sort());
    expect(sentArgs).toEqual(args);
  });

  it("wraps every wiki command but wiki_query, once each", () => {
    const { client } = recording();
    expect(Object.keys(client)).toHaveLength(55);
    const covered = new Set(calls.map((c) => c.command));
    expect(covered.size).toBe(55);
    expect(covered.has("wiki_query")).toBe(false);
    for (const c of calls) expect(c.command.startsWith("wiki_")).toBe(true);
  });

  it.each([
    { name: "a back-end message", error: "content hash mismatch for a.md: expected x, current y" },
    { name: "the shell's own text", error: "Command wiki_write not found" },
  ])("passes $name on unchanged", async ({ error }) => {
    const send = (async () => {
      throw error;
    }) as Invoke;
    await expect(createWikiClient(send).write("a.md", "x", "x")).rejects.toBe(error);
  });
});
