import { describe, expect, it, vi } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import {
  attachImageFile,
  attachImageFromDialog,
  deletePageAttachment,
  deleteUnusedAttachments,
  insertAttachment,
  renamePageAttachment,
  resolveMediaUrl,
  takeImageTransfer,
  unusedAttachments,
  type Attachment,
  type AttachmentClient,
  type AttachmentHost,
} from "./attachmentOps";

const file = (name: string, referenced = false): Attachment => ({
  name,
  relative_path: `t.assets/${name}`,
  size_bytes: 10,
  referenced,
});

// English texts with their values, so that a banner shows what it names.
const t = (key: string, values?: Record<string, unknown>) => (values ? `${key} ${JSON.stringify(values)}` : key);

interface Recorded extends AttachmentHost {
  calls: string[];
  inserted: EditorBlock[];
  errors: (string | null)[];
  notices: (string | null)[];
  attachmentsSet: Attachment[][];
  imageUrls: Record<string, string>;
  client: AttachmentClient & Record<string, ReturnType<typeof vi.fn>>;
}

function hostWith(overrides: Partial<Omit<AttachmentHost, "client">> = {}, client: Partial<Record<keyof AttachmentClient, unknown>> = {}): Recorded {
  const calls: string[] = [];
  const called = (name: string, answer: (...args: unknown[]) => unknown) =>
    vi.fn(async (...args: unknown[]) => {
      calls.push(`${name} ${args.map((a) => (Array.isArray(a) ? `[${a.length} bytes]` : a)).join(" ")}`);
      return answer(...args);
    });
  const host: Recorded = {
    calls,
    inserted: [],
    errors: [],
    notices: [],
    attachmentsSet: [],
    imageUrls: {},
    client: {
      attachMedia: called("attachMedia", () => ({ relative_path: "t.assets/picked.png" })),
      attachMediaBytes: called("attachMediaBytes", () => ({ relative_path: "t.assets/image.png" })),
      listAttachments: called("listAttachments", () => [file("picked.png", true)]),
      mediaDataUrl: called("mediaDataUrl", (_page, path) => ({ path: `pages/${path}`, data_url: "data:image/png;base64,AA" })),
      deleteAttachment: called("deleteAttachment", () => null),
      renameAttachment: called("renameAttachment", () => ({ name: "new.png" })),
      ...client,
    } as never,
    openFile: async () => "/home/u/picked.png",
    t,
    selectedPage: "pages/t.md",
    wikiRoot: "/w",
    currentMarkdown: "",
    insertBlockAfterCursor: (block) => void host.inserted.push(block),
    setAttachments: (list) => void host.attachmentsSet.push(list),
    storeImageUrls: (entries) => void Object.assign(host.imageUrls, entries),
    fail: (key, error) => void host.errors.push(`${key} ${JSON.stringify({ error })}`),
    showNotice: (text) => void host.notices.push(text),
    clearBanners: () => void host.errors.push(null),
    confirmDialog: async () => true,
    promptDialog: async () => "new.png",
    confirmDiscardChanges: async () => true,
    loadPage: async (page) => void calls.push(`loadPage ${page}`),
    ...overrides,
  };
  return host;
}

const failing = (message: string) => vi.fn(async () => Promise.reject(message));

describe("attaching an image", () => {
  it("through the dialog: copies the file, inserts an image block captioned after the stored name, re-reads the list", async () => {
    const host = hostWith();
    await attachImageFromDialog(host);
    expect(host.calls).toEqual([
      "attachMedia pages/t.md /home/u/picked.png",
      "mediaDataUrl pages/t.md t.assets/picked.png",
      "listAttachments pages/t.md",
    ]);
    expect(host.inserted).toEqual([
      {
        type: "image",
        props: { url: "data:image/png;base64,AA", caption: "picked", name: "t.assets/picked.png", showPreview: true },
      },
    ]);
    expect(host.imageUrls).toEqual({
      "t.assets/picked.png": "data:image/png;base64,AA",
      "pages/t.assets/picked.png": "data:image/png;base64,AA",
      "/w/pages/t.assets/picked.png": "data:image/png;base64,AA",
    });
    expect(host.errors).toEqual([null]);
  });

  it("does nothing when the dialog is cancelled or no page is open", async () => {
    const cancelled = hostWith({ openFile: async () => null });
    await attachImageFromDialog(cancelled);
    const noPage = hostWith({ selectedPage: null });
    await attachImageFromDialog(noPage);
    expect([...cancelled.calls, ...noPage.calls, ...cancelled.inserted, ...noPage.inserted]).toEqual([]);
  });

  it("names the failed action and ends with the back end's text", async () => {
    const host = hostWith({}, { attachMedia: failing("unsupported media type: x.exe") });
    await attachImageFromDialog(host);
    expect(host.errors.at(-1)).toBe('wiki.errors.attachImage {"error":"unsupported media type: x.exe"}');
    expect(host.inserted).toEqual([]);
  });

  it("pasted without a name: sends the bytes as image.png", async () => {
    const host = hostWith();
    const pasted = new File([new Uint8Array([1, 2, 255])], "", { type: "image/png" });
    expect(await attachImageFile(host, pasted)).toBe(true);
    expect(host.client.attachMediaBytes).toHaveBeenCalledWith("pages/t.md", "image.png", [1, 2, 255]);
    expect(host.inserted[0].props).toMatchObject({ caption: "image", name: "t.assets/image.png" });
    expect(host.calls.at(-1)).toBe("listAttachments pages/t.md");
  });

  it("refuses a file that is no image", async () => {
    const host = hostWith();
    expect(await attachImageFile(host, new File(["x"], "a.txt", { type: "text/plain" }))).toBe(false);
    expect(host.calls).toEqual([]);
  });

  it("takes a paste or drop only when it carries an image, and reports its own failure", async () => {
    const host = hostWith({}, { attachMediaBytes: failing("attachment file name is empty") });
    const event = { preventDefault: vi.fn() };
    const text = new File(["x"], "a.txt", { type: "text/plain" });
    expect(takeImageTransfer(host, event, [text] as never, "wiki.errors.pasteImage")).toBe(false);
    expect(event.preventDefault).not.toHaveBeenCalled();

    const image = new File([new Uint8Array([7])], "shot.png", { type: "image/png" });
    expect(takeImageTransfer(host, event, [text, image] as never, "wiki.errors.dropImage")).toBe(true);
    expect(event.preventDefault).toHaveBeenCalledOnce();
    await vi.waitFor(() => expect(host.errors).toEqual(['wiki.errors.dropImage {"error":"attachment file name is empty"}']));
  });
});

describe("media URLs", () => {
  it("falls back to the file's address when the image cannot be read", async () => {
    const host = hostWith({}, { mediaDataUrl: failing("not found") });
    expect(await resolveMediaUrl(host, "t.assets/a.png")).toBe("/w/pages/t.assets/a.png");
    expect(host.imageUrls).toEqual({});
  });
});

describe("putting an attachment into the page", () => {
  it("inserts an image block for an image and an attachment block for any other file", async () => {
    const host = hostWith();
    await insertAttachment(host, file("photo.jpeg"));
    await insertAttachment(host, file("notes.pdf"));
    expect(host.inserted).toEqual([
      {
        type: "image",
        props: { url: "data:image/png;base64,AA", caption: "photo", name: "t.assets/photo.jpeg", showPreview: true },
      },
      { type: "wikiAttachment", props: { name: "notes.pdf", path: "t.assets/notes.pdf" } },
    ]);
  });
});

describe("renaming an attachment", () => {
  it("renames, re-reads the list and the page, and tells the new name", async () => {
    const host = hostWith();
    await renamePageAttachment(host, file("old.png"));
    expect(host.calls).toEqual([
      "renameAttachment pages/t.md t.assets/old.png new.png",
      "listAttachments pages/t.md",
      "loadPage pages/t.md",
    ]);
    expect(host.notices.at(-1)).toBe('wiki.notices.renamedAttachment {"name":"new.png"}');
  });

  it.each([
    ["the guard keeps the unsaved changes", { confirmDiscardChanges: async () => false }],
    ["the prompt is cancelled", { promptDialog: async () => null }],
    ["the answer is blank", { promptDialog: async () => "   " }],
    ["the answer is the old name", { promptDialog: async () => " old.png " }],
  ])("changes nothing when %s", async (_, overrides) => {
    const host = hostWith(overrides);
    await renamePageAttachment(host, file("old.png"));
    expect(host.calls).toEqual([]);
    expect(host.errors).toEqual([]);
  });

  it("reports the back end's refusal", async () => {
    const host = hostWith({}, { renameAttachment: failing("attachment already exists: t.assets/new.png") });
    await renamePageAttachment(host, file("old.png"));
    expect(host.errors.at(-1)).toBe('wiki.errors.renameAttachment {"error":"attachment already exists: t.assets/new.png"}');
  });
});

describe("deleting attachments", () => {
  const attachments = [file("used.png", true), file("a.png"), file("b.txt"), file("c.gif")];

  it("counts as unused only what neither the saved nor the unsaved text refers to", () => {
    expect(unusedAttachments(attachments, "").map((a) => a.name)).toEqual(["a.png", "b.txt", "c.gif"]);
    expect(unusedAttachments(attachments, "![x](t.assets/a.png)\n\n[b](t.assets\\b.txt)").map((a) => a.name)).toEqual([
      "c.gif",
    ]);
  });

  it("deletes one unused file after the danger confirm and tells its name", async () => {
    const confirmDialog = vi.fn(async () => true);
    const host = hostWith({ confirmDialog });
    await deletePageAttachment(host, file("a.png"));
    expect(confirmDialog).toHaveBeenCalledWith(
      "wiki.dialogs.deleteAttachment",
      'wiki.dialogs.deleteAttachmentMessage {"path":"t.assets/a.png"}',
      true,
    );
    expect(host.calls).toEqual(["deleteAttachment pages/t.md t.assets/a.png", "listAttachments pages/t.md"]);
    expect(host.notices.at(-1)).toBe('wiki.notices.deletedAttachment {"name":"a.png"}');
  });

  it.each([
    ["the back end lists it as referenced", file("a.png", true), ""],
    ["the unsaved text refers to it", file("a.png"), "![new](t.assets/a.png)"],
  ])("never deletes a file when %s", async (_, attachment, currentMarkdown) => {
    const confirmDialog = vi.fn(async () => true);
    const host = hostWith({ confirmDialog, currentMarkdown });
    await deletePageAttachment(host, attachment);
    expect(confirmDialog).not.toHaveBeenCalled();
    expect(host.calls).toEqual([]);
  });

  it("deletes nothing when the confirm is declined", async () => {
    const host = hostWith({ confirmDialog: async () => false });
    await deletePageAttachment(host, file("a.png"));
    await deleteUnusedAttachments(host, attachments);
    expect(host.calls).toEqual([]);
  });

  it("deletes every unused file one after another, keeping those the unsaved text refers to", async () => {
    const confirmDialog = vi.fn(async () => true);
    const host = hostWith({ confirmDialog, currentMarkdown: "see b.txt" });
    await deleteUnusedAttachments(host, attachments);
    expect(confirmDialog).toHaveBeenCalledWith(
      "wiki.dialogs.deleteUnusedAttachments",
      'wiki.dialogs.deleteUnusedAttachmentsMessage {"count":2}',
      true,
    );
    expect(host.calls).toEqual([
      "deleteAttachment pages/t.md t.assets/a.png",
      "deleteAttachment pages/t.md t.assets/c.gif",
      "listAttachments pages/t.md",
    ]);
    expect(host.notices.at(-1)).toBe('wiki.notices.deletedUnusedAttachments {"count":2}');
  });

  it("stops at the failing file, keeps the earlier deletions and does not re-read the list", async () => {
    let n = 0;
    const deleteAttachment = vi.fn(async () => {
      if (++n === 2) throw "attachment is still referenced: t.assets/c.gif";
      return null;
    });
    const host = hostWith({}, { deleteAttachment });
    await deleteUnusedAttachments(host, attachments);
    expect(deleteAttachment).toHaveBeenCalledTimes(2);
    expect(host.client.listAttachments).not.toHaveBeenCalled();
    expect(host.errors.at(-1)).toBe(
      'wiki.errors.deleteUnusedAttachments {"error":"attachment is still referenced: t.assets/c.gif"}',
    );
  });
});
