// The editor view: the toolbar with the page actions, the block editor, and
// the places of the insert tools and the attachments box.
import { RefreshCw, Save } from "lucide-react";
import { lazy, Suspense } from "react";
import { useTranslation } from "react-i18next";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import type { WikiEditor } from "../editor/schema";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import { AttachmentsBox, EditorInsertRow, editorBoxEvents } from "./editorToolSlots";
import { PanelBoundary } from "./PanelBoundary";
import { usePageSession } from "./state/pageSession";

// The editor and its libraries load only once a page is open.
const WorkspaceEditor = lazy(() => import("./WorkspaceEditor"));

export interface EditorPanelProps {
  tools: EditorToolContext;
  editorRevision: number;
  initialBlocks: EditorBlock[];
  sourceById: SourceMap;
  /** The page's text as loaded, shown when the editor cannot show it. */
  pageText: string;
  /** Why the editor cannot show the page, or null. */
  editorFailure: string | null;
  onEditorFailure: (error: Error) => void;
  selectedBlockLabel: string | null;
  indexedBlocks: number;
  saving: boolean;
  busy: boolean;
  syncing: boolean;
  reindexing: boolean;
  onEditorReady: (editor: WikiEditor | null) => void;
  onEditorChange: () => void;
  onSelectionChange: () => void;
  onEditorMouseDown: () => void;
  onEditorMouseUp: (event: React.MouseEvent) => void;
  onEditorKeyUp: () => void;
  onSave: () => void;
  onRename: () => void;
  onDelete: () => void;
  onSync: () => void;
  onReindex: () => void;
}

interface IndexButtonProps {
  testId: string;
  title: string;
  label: string;
  running: boolean;
  disabled: boolean;
  onClick: () => void;
}

function EditorFallback({ pageText }: { pageText: string }) {
  const { t } = useTranslation();
  return (
    <div className="wiki-editor-fallback" data-testid="wiki-editor-fallback">
      <p>{t("wiki.editorFallback")}</p>
      <pre>{pageText}</pre>
    </div>
  );
}

// The only part of the editor view that follows `dirty`: marking the page
// on the first keystroke renders these two and leaves the editor alone.
// The state's text keeps the room of the longer of its two texts, so the
// first keystroke does not widen the toolbar, wrap it to a second line and
// move the whole page under it (its layout, the scroll kept in place, the
// side menu placed again for the scroll).
function SaveControls({ saving, disabled, onSave }: { saving: boolean; disabled: boolean; onSave: () => void }) {
  const { t } = useTranslation();
  const { dirty } = usePageSession("dirty");
  const unsaved = t("wiki.unsavedChanges");
  const saved = t("wiki.saved");
  return (
    <>
      <span className="wiki-save-state">
        <span className={dirty ? "wiki-unsaved-text" : undefined} data-testid="wiki-save-state">
          {dirty ? unsaved : saved}
        </span>
        <span className="wiki-save-state-room" aria-hidden="true">
          {dirty ? saved : unsaved}
        </span>
      </span>
      <button
        type="button"
        data-testid="wiki-save-button"
        className={dirty ? "wiki-accent" : undefined}
        title={dirty ? t("wiki.saveUnsaved") : t("wiki.savePage")}
        disabled={disabled}
        onClick={onSave}
      >
        <Save size={13} />
        {saving ? t("wiki.saving") : t("wiki.save")}
      </button>
    </>
  );
}

function IndexButton({ testId, title, label, running, disabled, onClick }: IndexButtonProps) {
  const { t } = useTranslation();
  return (
    <button type="button" data-testid={testId} title={title} disabled={disabled} onClick={onClick}>
      <RefreshCw size={13} className={running ? "wiki-spin" : undefined} />
      {running ? t("wiki.indexing") : label}
    </button>
  );
}

export function EditorPanel(props: EditorPanelProps) {
  const { t } = useTranslation();
  const { tools } = props;
  const indexing = props.syncing || props.reindexing;
  const pageActionsDisabled = props.busy || props.saving;
  const { editor: _unused, ...editorTools } = tools;
  const boxEvents = editorBoxEvents(tools);
  return (
    <div className="wiki-blocknote">
      <div className="wiki-editor-toolbar" data-testid="wiki-editor-toolbar">
        <div className="wiki-toolbar-row">
          <div className="wiki-toolbar-page">
            <div className="wiki-toolbar-page-id" data-testid="wiki-editor-page-id">
              {tools.pageId}
            </div>
            <div className="wiki-toolbar-block">
              {props.selectedBlockLabel !== null
                ? t("wiki.selectedBlock", { id: props.selectedBlockLabel })
                : t("wiki.noBlockSelected")}
            </div>
          </div>
          <div className="wiki-toolbar-actions">
            <span>{t("wiki.indexedBlocks", { count: props.indexedBlocks })}</span>
            <SaveControls
              saving={props.saving}
              disabled={props.saving || indexing || props.editorFailure !== null}
              onSave={props.onSave}
            />
            <button
              type="button"
              data-testid="wiki-rename-page-button"
              title={t("wiki.rename")}
              disabled={pageActionsDisabled}
              onClick={props.onRename}
            >
              {t("wiki.rename")}
            </button>
            <button
              type="button"
              data-testid="wiki-delete-page-button"
              className="wiki-danger"
              title={t("wiki.delete")}
              disabled={pageActionsDisabled}
              onClick={props.onDelete}
            >
              {t("wiki.delete")}
            </button>
            <span className="wiki-toolbar-separator" />
            <IndexButton
              testId="wiki-sync-index-button"
              title={t("wiki.syncKnowledgeBaseIndex")}
              label={t("wiki.syncIndex")}
              running={props.syncing}
              disabled={pageActionsDisabled}
              onClick={props.onSync}
            />
            <IndexButton
              testId="wiki-reindex-button"
              title={t("wiki.reindexKnowledgeBase")}
              label={t("wiki.reindex")}
              running={props.reindexing}
              disabled={pageActionsDisabled}
              onClick={props.onReindex}
            />
          </div>
        </div>
        <div className="wiki-toolbar-row">
          <EditorInsertRow tools={tools} />
        </div>
      </div>
      <div
        className="wiki-formatted-editor"
        data-testid="wiki-formatted-editor-panel"
        onMouseDown={props.onEditorMouseDown}
        onMouseUp={props.onEditorMouseUp}
        onKeyUp={props.onEditorKeyUp}
        onPaste={boxEvents.onPaste}
        onDrop={boxEvents.onDrop}
        onDragOver={(event) => event.preventDefault()}
        // A link in the text is edited, never followed: the page stays.
        onClick={(event) => {
          if (event.target instanceof Element && event.target.closest("a[href]")) event.preventDefault();
        }}
        onAuxClick={(event) => {
          if (event.target instanceof Element && event.target.closest("a[href]")) event.preventDefault();
        }}
      >
        {props.editorFailure !== null ? (
          <EditorFallback pageText={props.pageText} />
        ) : (
          <PanelBoundary
            resetKey={props.editorRevision}
            onError={props.onEditorFailure}
            fallback={() => <EditorFallback pageText={props.pageText} />}
          >
            <Suspense fallback={null}>
              <WorkspaceEditor
                key={props.editorRevision}
                blocks={props.initialBlocks}
                sourceById={props.sourceById}
                onReady={props.onEditorReady}
                onChange={props.onEditorChange}
                onSelectionChange={props.onSelectionChange}
                tools={editorTools}
              />
            </Suspense>
          </PanelBoundary>
        )}
      </div>
      <AttachmentsBox tools={tools} />
    </div>
  );
}
