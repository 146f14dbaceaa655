// The page's attachments: adding an image (file dialog, paste, drop),
// putting a file into the page, renaming and deleting files. Each operation
// reads the workspace through `AttachmentHost` and reports its failure as one
// banner that names the action and ends with the back end's text.
import type { Translate } from "../i18n";
import type { Attachment, WikiClient } from "../wikiClient";
import { IMAGE_FILTER, type DialogFilter, type PickedFile } from "../shell";
import type { EditorBlock } from "../dialect/blockTypes";
import { resolveMediaPath } from "../dialect/lineReaders";
import { localMediaUrl } from "../views/mediaUrl";
import { attachmentBlock, imageBlock } from "./insertedBlocks";
import { isLocalImagePath } from "../workspace/images";
import { captionFor, mediaKeysOf, withoutExtension } from "./media";

export type { Attachment };

export type AttachmentClient = Pick<
  WikiClient,
  "attachMedia" | "attachMediaBytes" | "listAttachments" | "mediaDataUrl" | "deleteAttachment" | "renameAttachment"
>;

export interface AttachmentHost {
  client: AttachmentClient;
  openFile(filters: DialogFilter[]): Promise<PickedFile | null>;
  t: Translate;
  selectedPage: string | null;
  wikiRoot: string;
  /** The editor's text as last serialised, saved or not. */
  currentMarkdown: string;
  insertBlockAfterCursor(block: EditorBlock): void;
  setAttachments(list: Attachment[]): void;
  storeImageUrls(entries: Record<string, string>): void;
  /** The red banner: the text of `key` with `{{error}}` filled. */
  fail(key: string, error: unknown): void;
  showNotice(text: string): void;
  clearBanners(): void;
  confirmDialog(title: string, message: string, danger?: boolean): Promise<boolean>;
  promptDialog(
    title: string,
    initial: string,
    message: string,
    placeholder: string,
    confirmText: string,
  ): Promise<string | null>;
  confirmDiscardChanges(): Promise<boolean>;
  loadPage(page: string): Promise<void>;
}

/**
 * True when the back end or the editor's unsaved text refers to the file:
 * the same plain-substring test the back end makes on the saved text.
 */
export function isStillReferenced(attachment: Attachment, currentMarkdown: string): boolean {
  if (attachment.referenced) return true;
  const slashed = attachment.relative_path.replace(/\\/g, "/");
  return [attachment.relative_path, slashed, attachment.name].some(
    (part) => part !== "" && currentMarkdown.includes(part),
  );
}

export function unusedAttachments(attachments: readonly Attachment[], currentMarkdown: string): Attachment[] {
  return attachments.filter((attachment) => !isStillReferenced(attachment, currentMarkdown));
}

/** An image of the selected page as a data URL, kept under its media keys; the file's address when that fails. */
export async function resolveMediaUrl(host: AttachmentHost, path: string): Promise<string> {
  const absolute = resolveMediaPath(host.wikiRoot, host.selectedPage ?? undefined, path);
  const fallback = localMediaUrl(absolute);
  if (host.selectedPage === null) return fallback;
  try {
    const answer = await host.client.mediaDataUrl(host.selectedPage, path);
    const url = String(answer.data_url);
    const entries: Record<string, string> = {};
    for (const key of mediaKeysOf(path, String(answer.path ?? path), absolute)) entries[key] = url;
    host.storeImageUrls(entries);
    return url;
  } catch {
    return fallback;
  }
}

export async function refreshAttachments(host: AttachmentHost, page = host.selectedPage): Promise<void> {
  if (page === null) {
    host.setAttachments([]);
    return;
  }
  try {
    host.setAttachments(await host.client.listAttachments(page));
  } catch {
    host.setAttachments([]);
  }
}

async function insertAttachedImage(host: AttachmentHost, relativePath: string): Promise<void> {
  const url = await resolveMediaUrl(host, relativePath);
  host.insertBlockAfterCursor(imageBlock(url, captionFor(relativePath), relativePath));
  await refreshAttachments(host);
}

export async function attachImageFromDialog(host: AttachmentHost): Promise<void> {
  const page = host.selectedPage;
  if (page === null) return;
  host.clearBanners();
  try {
    const chosen = await host.openFile([IMAGE_FILTER]);
    if (chosen === null) return;
    const attached =
      typeof chosen === "string"
        ? await host.client.attachMedia(page, chosen)
        : await attachBytes(host, page, chosen, chosen.name);
    await insertAttachedImage(host, String(attached.relative_path));
  } catch (error) {
    host.fail("wiki.errors.attachImage", error);
  }
}

async function attachBytes(host: AttachmentHost, page: string, file: File, fileName: string) {
  const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
  return host.client.attachMediaBytes(page, fileName, bytes);
}

const isImageFile = (file: File) => file.type.startsWith("image/");

/** Attaches pasted or dropped image bytes; false when there is no page or the file is no image. */
export async function attachImageFile(host: AttachmentHost, file: File): Promise<boolean> {
  const page = host.selectedPage;
  if (page === null || !isImageFile(file)) return false;
  const attached = await attachBytes(host, page, file, file.name || "image.png");
  await insertAttachedImage(host, String(attached.relative_path));
  return true;
}

/** The first image among a paste's or a drop's files. */
export function firstImageFile(files: FileList | readonly File[] | null | undefined): File | undefined {
  return Array.from(files ?? []).find(isImageFile);
}

/**
 * The editor box's paste or drop: an image file is attached and the event
 * taken; anything else is left to the editor.
 */
export function takeImageTransfer(
  host: AttachmentHost,
  event: { preventDefault(): void },
  files: FileList | null | undefined,
  failureKey: "wiki.errors.pasteImage" | "wiki.errors.dropImage",
): boolean {
  const file = firstImageFile(files);
  if (file === undefined) return false;
  event.preventDefault();
  attachImageFile(host, file).catch((error: unknown) => host.fail(failureKey, error));
  return true;
}

export async function insertAttachment(host: AttachmentHost, attachment: Attachment): Promise<void> {
  if (isLocalImagePath(attachment.relative_path)) {
    const url = await resolveMediaUrl(host, attachment.relative_path);
    host.insertBlockAfterCursor(imageBlock(url, withoutExtension(attachment.name), attachment.relative_path));
  } else {
    host.insertBlockAfterCursor(attachmentBlock(attachment.name, attachment.relative_path));
  }
}

export async function renamePageAttachment(host: AttachmentHost, attachment: Attachment): Promise<void> {
  const page = host.selectedPage;
  if (page === null || !(await host.confirmDiscardChanges())) return;
  const { t } = host;
  const answer = await host.promptDialog(
    t("wiki.dialogs.renameAttachment"),
    attachment.name,
    attachment.relative_path,
    attachment.name,
    t("dialog.save"),
  );
  const name = answer?.trim() ?? "";
  if (name === "" || name === attachment.name) return;
  host.clearBanners();
  try {
    const renamed = await host.client.renameAttachment(page, attachment.relative_path, name);
    await refreshAttachments(host, page);
    await host.loadPage(page);
    host.showNotice(t("wiki.notices.renamedAttachment", { name: String(renamed.name) }));
  } catch (error) {
    host.fail("wiki.errors.renameAttachment", error);
  }
}

export async function deletePageAttachment(host: AttachmentHost, attachment: Attachment): Promise<void> {
  const page = host.selectedPage;
  if (page === null || isStillReferenced(attachment, host.currentMarkdown)) return;
  const { t } = host;
  const confirmed = await host.confirmDialog(
    t("wiki.dialogs.deleteAttachment"),
    t("wiki.dialogs.deleteAttachmentMessage", { path: attachment.relative_path }),
    true,
  );
  if (!confirmed) return;
  host.clearBanners();
  try {
    await host.client.deleteAttachment(page, attachment.relative_path);
    await refreshAttachments(host, page);
    host.showNotice(t("wiki.notices.deletedAttachment", { name: attachment.name }));
  } catch (error) {
    host.fail("wiki.errors.deleteAttachment", error);
  }
}

export async function deleteUnusedAttachments(host: AttachmentHost, attachments: readonly Attachment[]): Promise<void> {
  const page = host.selectedPage;
  const unused = unusedAttachments(attachments, host.currentMarkdown);
  if (page === null || unused.length === 0) return;
  const { t } = host;
  const count = unused.length;
  const confirmed = await host.confirmDialog(
    t("wiki.dialogs.deleteUnusedAttachments"),
    t("wiki.dialogs.deleteUnusedAttachmentsMessage", { count }),
    true,
  );
  if (!confirmed) return;
  host.clearBanners();
  try {
    // One after another: a failure stops at its file, earlier ones stay deleted.
    for (const attachment of unused) await host.client.deleteAttachment(page, attachment.relative_path);
    await refreshAttachments(host, page);
    host.showNotice(t("wiki.notices.deletedUnusedAttachments", { count }));
  } catch (error) {
    host.fail("wiki.errors.deleteUnusedAttachments", error);
  }
}
