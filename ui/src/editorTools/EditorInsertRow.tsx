// The second row of the editor toolbar: the insert buttons, clearing the
// formatting, and the code-language control while the cursor is in code.
// The row stays one line: the buttons that do not fit wait in a menu behind
// a "more" button at its end.
import { Eraser, Image, MoreHorizontal } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { calloutBlock, formulaBlock, propertyBlock, provenanceBlock } from "./insertedBlocks";
import { CodeLanguageControl } from "./CodeLanguageControl";
import type { EditorTools } from "./editorTools";
import { useFittingCount } from "./fittingCount";

const EDITOR_BOX = '[data-testid="wiki-formatted-editor-panel"]';

interface InsertItem {
  testId: string;
  label: string;
  title: string;
  icon?: JSX.Element;
  run: (event: MouseEvent<HTMLButtonElement>) => void;
}

function insertItems(tools: EditorTools): InsertItem[] {
  return [
    { testId: "wiki-toolbar-image", label: "wiki.insert.image", title: "wiki.toolbar.insertAttachedImage", icon: <Image size={14} />, run: () => void tools.attachImageFromDialog() },
    { testId: "wiki-toolbar-formula", label: "wiki.insert.formula", title: "wiki.toolbar.insertDisplayFormula", run: () => tools.insert(formulaBlock()) },
    { testId: "wiki-toolbar-page-link", label: "wiki.insert.pageLink", title: "wiki.toolbar.insertPageLink", run: () => tools.openTriggerMenu("[[") },
    { testId: "wiki-toolbar-block-ref", label: "wiki.insert.blockRef", title: "wiki.toolbar.insertBlockReference", run: () => tools.openTriggerMenu("((") },
    { testId: "wiki-toolbar-tag", label: "wiki.insert.tag", title: "wiki.toolbar.insertTag", run: () => tools.openTriggerMenu("#") },
    { testId: "wiki-toolbar-property", label: "wiki.insert.property", title: "wiki.toolbar.insertBlockProperty", run: () => tools.insert(propertyBlock()) },
    { testId: "wiki-toolbar-callout", label: "wiki.insert.callout", title: "wiki.toolbar.insertCallout", run: () => tools.insert(calloutBlock()) },
    { testId: "wiki-toolbar-provenance", label: "wiki.insert.provenance", title: "wiki.toolbar.insertProvenance", run: () => tools.insert(provenanceBlock()) },
    { testId: "wiki-toolbar-table", label: "wiki.insert.table", title: "wiki.toolbar.insertTable", run: () => tools.insertTable() },
    {
      testId: "wiki-toolbar-clear-formatting",
      label: "wiki.clearFormatting",
      title: "wiki.toolbar.clearFormatting",
      icon: <Eraser size={14} />,
      run: (event) => tools.clearFormatting(event.currentTarget.ownerDocument.querySelector(EDITOR_BOX)),
    },
  ];
}

// No press in the toolbar takes the focus: the editor keeps its selection,
// which clearing the formatting works on.
const keepFocus = (event: MouseEvent) => event.preventDefault();

export function EditorInsertRow({ tools }: { tools: EditorTools }) {
  const { t, context } = tools;
  const items = insertItems(tools);
  const row = useRef<HTMLDivElement>(null);
  const ruler = useRef<HTMLDivElement>(null);
  const beside = useRef<HTMLSpanElement>(null);
  const inCode = context.currentBlockType === "codeBlock";
  const shown = Math.min(items.length, useFittingCount(row, ruler, beside, inCode));
  const [menuOpen, setMenuOpen] = useState(false);
  const hidden = items.slice(shown);
  const hasMenu = hidden.length > 0;
  useEffect(() => {
    if (!hasMenu) setMenuOpen(false);
  }, [hasMenu]);

  const button = (item: InsertItem, after?: () => void) => (
    <button
      key={item.testId}
      type="button"
      className="wiki-toolbar-button"
      data-testid={item.testId}
      title={t(item.title)}
      onMouseDown={keepFocus}
      onClick={(event) => {
        item.run(event);
        after?.();
      }}
    >
      {item.icon}
      {t(item.label)}
    </button>
  );
  const moreTitle = t("wiki.toolbar.moreTools");
  return (
    <div className="wiki-editor-insert-row" ref={row}>
      {items.slice(0, shown).map((item) => button(item))}
      {hasMenu && (
        <span className="wiki-toolbar-more">
          <button
            type="button"
            className="wiki-toolbar-button"
            data-testid="wiki-toolbar-more"
            title={moreTitle}
            aria-label={moreTitle}
            aria-expanded={menuOpen}
            onMouseDown={keepFocus}
            onClick={() => setMenuOpen((open) => !open)}
          >
            <MoreHorizontal size={14} />
          </button>
          {menuOpen && (
            <OverflowMenu onClose={() => setMenuOpen(false)}>
              {hidden.map((item) => button(item, () => setMenuOpen(false)))}
            </OverflowMenu>
          )}
        </span>
      )}
      {inCode && (
        <span ref={beside}>
          <CodeLanguageControl
            t={t}
            codeLanguage={context.codeLanguage}
            setCodeLanguage={context.setCodeLanguage}
            applyCodeLanguage={tools.applyCodeLanguage}
          />
        </span>
      )}
      <div className="wiki-toolbar-ruler" ref={ruler} aria-hidden="true">
        {items.map((item) => (
          <span key={item.testId} className="wiki-toolbar-button">
            {item.icon}
            {t(item.label)}
          </span>
        ))}
        <span className="wiki-toolbar-button">
          <MoreHorizontal size={14} />
        </span>
      </div>
    </div>
  );
}

/** The hidden buttons under the "more" button; a press elsewhere or Escape closes it. */
function OverflowMenu({ onClose, children }: { onClose: () => void; children: JSX.Element[] }) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const press = (event: Event) => {
      const holder = menu.current?.parentElement;
      if (holder && event.target instanceof Node && !holder.contains(event.target)) onClose();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", press);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("mousedown", press);
      document.removeEventListener("keydown", key);
    };
  }, [onClose]);
  return (
    <div className="wiki-toolbar-menu" data-testid="wiki-toolbar-menu" role="menu" ref={menu}>
      {children}
    </div>
  );
}
