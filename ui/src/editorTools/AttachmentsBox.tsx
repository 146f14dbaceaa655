// The page's attachments below the editor: what each file is, whether the
// page (saved or not) still refers to it, and what can be done with it.
import { Image, RefreshCw, Trash2 } from "lucide-react";
import { useSyncExternalStore } from "react";
import "./editor-tools.css";
import { isStillReferenced, unusedAttachments } from "./attachmentOps";
import { sizeInKb } from "./media";
import type { EditorTools } from "./editorTools";

export function AttachmentsBox({ tools }: { tools: EditorTools }) {
  const { t } = tools;
  const { attachments, editorText } = tools.context;
  const currentMarkdown = useSyncExternalStore(editorText.subscribe, editorText.current);
  const unused = unusedAttachments(attachments, currentMarkdown);
  return (
    <section className="wiki-attachments" data-testid="wiki-attachments">
      <header className="wiki-attachments-head">
        <span>{t("wiki.attachments")}</span>
        <span className="wiki-attachments-actions">
          {unused.length > 0 && (
            <button
              type="button"
              className="wiki-attachments-delete-unused"
              data-testid="wiki-attachments-delete-unused"
              onClick={() => void tools.deleteUnusedAttachments()}
            >
              <Trash2 size={13} />
              {t("wiki.deleteUnused")}
            </button>
          )}
          <button type="button" data-testid="wiki-attachments-add" onClick={() => void tools.attachImageFromDialog()}>
            <Image size={13} />
            {t("wiki.addAttachment")}
          </button>
          <button type="button" data-testid="wiki-attachments-refresh" onClick={() => void tools.refreshAttachments()}>
            <RefreshCw size={13} />
            {t("wiki.refresh")}
          </button>
        </span>
      </header>
      {attachments.length === 0 ? (
        <p className="wiki-attachments-empty">{t("wiki.noAttachments")}</p>
      ) : (
        <ul className="wiki-attachments-list">
          {attachments.map((attachment) => {
            const referenced = isStillReferenced(attachment, currentMarkdown);
            return (
              <li
                key={attachment.relative_path}
                className="wiki-attachments-row"
                data-testid="wiki-attachment-row"
                data-path={attachment.relative_path}
                data-referenced={referenced}
              >
                <span className={`wiki-attachments-dot ${referenced ? "wiki-attachments-dot-used" : "wiki-attachments-dot-unused"}`} />
                <span className="wiki-attachments-file" title={attachment.relative_path}>
                  {attachment.name}
                </span>
                <span className="wiki-attachments-size">{sizeInKb(attachment.size_bytes)}</span>
                <button type="button" data-testid="wiki-attachment-reference" onClick={() => void tools.insertAttachment(attachment)}>
                  {t("wiki.referenceAttachment")}
                </button>
                <button type="button" data-testid="wiki-attachment-rename" onClick={() => void tools.renameAttachment(attachment)}>
                  {t("wiki.rename")}
                </button>
                <button
                  type="button"
                  data-testid="wiki-attachment-delete"
                  disabled={referenced}
                  onClick={() => void tools.deleteAttachment(attachment)}
                >
                  {t("wiki.delete")}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
