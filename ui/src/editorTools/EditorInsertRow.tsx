// The second row of the editor toolbar: the insert buttons, clearing the
// formatting, and the code-language control while the cursor is in code.
import { Eraser, Image } from "lucide-react";
import { calloutBlock, formulaBlock, propertyBlock, provenanceBlock } from "./insertedBlocks";
import { CodeLanguageControl } from "./CodeLanguageControl";
import type { EditorTools } from "./editorTools";

const EDITOR_BOX = '[data-testid="wiki-formatted-editor-panel"]';

export function EditorInsertRow({ tools }: { tools: EditorTools }) {
  const { t, context } = tools;
  const button = (testId: string, label: string, title: string, onClick: () => void, icon?: JSX.Element) => (
    <button
      key={testId}
      type="button"
      className="wiki-toolbar-button"
      data-testid={testId}
      title={t(title)}
      onClick={onClick}
    >
      {icon}
      {t(label)}
    </button>
  );
  return (
    <div className="wiki-editor-insert-row">
      {button("wiki-toolbar-image", "wiki.insert.image", "wiki.toolbar.insertAttachedImage", () => void tools.attachImageFromDialog(), <Image size={14} />)}
      {button("wiki-toolbar-formula", "wiki.insert.formula", "wiki.toolbar.insertDisplayFormula", () => tools.insert(formulaBlock()))}
      {button("wiki-toolbar-page-link", "wiki.insert.pageLink", "wiki.toolbar.insertPageLink", () => tools.openTriggerMenu("[["))}
      {button("wiki-toolbar-block-ref", "wiki.insert.blockRef", "wiki.toolbar.insertBlockReference", () => tools.openTriggerMenu("(("))}
      {button("wiki-toolbar-tag", "wiki.insert.tag", "wiki.toolbar.insertTag", () => tools.openTriggerMenu("#"))}
      {button("wiki-toolbar-property", "wiki.insert.property", "wiki.toolbar.insertBlockProperty", () => tools.insert(propertyBlock()))}
      {button("wiki-toolbar-callout", "wiki.insert.callout", "wiki.toolbar.insertCallout", () => tools.insert(calloutBlock()))}
      {button("wiki-toolbar-provenance", "wiki.insert.provenance", "wiki.toolbar.insertProvenance", () => tools.insert(provenanceBlock()))}
      {button("wiki-toolbar-table", "wiki.insert.table", "wiki.toolbar.insertTable", () => tools.insertTable())}
      <button
        type="button"
        className="wiki-toolbar-button"
        data-testid="wiki-toolbar-clear-formatting"
        title={t("wiki.toolbar.clearFormatting")}
        // The editor keeps its selection: the press does not take the focus.
        onMouseDown={(event) => event.preventDefault()}
        onClick={(event) => tools.clearFormatting(event.currentTarget.ownerDocument.querySelector(EDITOR_BOX))}
      >
        <Eraser size={14} />
        {t("wiki.clearFormatting")}
      </button>
      {context.currentBlockType === "codeBlock" && (
        <CodeLanguageControl
          t={t}
          codeLanguage={context.codeLanguage}
          setCodeLanguage={context.setCodeLanguage}
          applyCodeLanguage={tools.applyCodeLanguage}
        />
      )}
    </div>
  );
}
