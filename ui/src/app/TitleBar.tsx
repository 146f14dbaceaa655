import { BrainCircuit, Database, Info, Languages, Minus, Settings, Square, X } from "lucide-react";
import { useRef, type MouseEvent } from "react";
import type { ShellTextKey } from "../i18n/shellTexts";
import { shell } from "../shell";

const INTERACTIVE = "button, input, select, textarea, a, [role='button'], .settings-modal, .modal-backdrop";

export function isInteractiveTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(INTERACTIVE) !== null;
}

// The window's page script drags and toggles on the marked element itself,
// so the header acts only where it does not, and a press is handled once.
const DRAG = { "data-drag-region": "" };

function markedByShell(target: EventTarget | null): boolean {
  return target instanceof Element && target.hasAttribute("data-drag-region");
}

export interface TitleBarProps {
  texts: Record<ShellTextKey, string>;
  wikiRoot: string | null;
  llmReady: boolean;
  language: "en" | "zh";
  onSwitchLanguage: () => void;
  onAbout: () => void;
  onSettings: () => void;
  /** Asks about unsaved changes before the window goes. */
  onClose: () => void;
  onError: (error: unknown) => void;
}

export function TitleBar(props: TitleBarProps) {
  const { texts, onError } = props;
  const run = (operation: () => Promise<unknown>) => {
    operation().catch(onError);
  };
  // As in the window's page script, the drag starts at the first movement
  // with the primary button held: begun at the press, the window manager
  // would take the pointer and swallow the second press of a double click.
  const pressed = useRef(false);
  const onMouseDown = (event: MouseEvent) => {
    pressed.current =
      event.button === 0 &&
      event.detail <= 1 &&
      !isInteractiveTarget(event.target) &&
      !markedByShell(event.target);
  };
  const onMouseMove = (event: MouseEvent) => {
    if (!pressed.current) return;
    pressed.current = false;
    if ((event.buttons & 1) !== 0) run(shell.startDragging);
  };
  const onMouseUp = () => {
    pressed.current = false;
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (isInteractiveTarget(event.target) || markedByShell(event.target)) return;
    run(shell.toggleMaximize);
  };

  return (
    <header
      className="app-header"
      {...DRAG}
      onMouseDown={onMouseDown}
      onMouseMove={onMouseMove}
      onMouseUp={onMouseUp}
      onDoubleClick={onDoubleClick}
    >
      <div className="brand" {...DRAG}>
        <div className="brand-mark" {...DRAG}>
          <img src="/app-icon.png" alt="" aria-hidden="true" />
        </div>
        <div className="brand-text" {...DRAG}>
          <div className="brand-title" {...DRAG}>
            {texts.title}
          </div>
          <div className="brand-subtitle" {...DRAG}>
            {texts.subtitle}
          </div>
        </div>
      </div>
      <div className="header-status">
        <span className="status-pill" title={props.wikiRoot ?? ""} data-testid="wiki-root-pill" {...DRAG}>
          <Database size={14} />
          <span>{props.wikiRoot ?? texts.wikiRoot}</span>
        </span>
        <span className={"status-pill" + (props.llmReady ? " ready" : "")} data-testid="llm-pill" {...DRAG}>
          <BrainCircuit size={14} />
          <span>{props.llmReady ? texts.llmReady : texts.llmFallback}</span>
        </span>
        <button
          type="button"
          className="icon-button"
          title={props.language === "en" ? texts.chinese : texts.english}
          data-testid="language-switch"
          onClick={props.onSwitchLanguage}
        >
          <Languages size={17} />
        </button>
        <button type="button" className="icon-button" title={texts.about} data-testid="about-button" onClick={props.onAbout}>
          <Info size={17} />
        </button>
        <button type="button" className="settings-button" data-testid="settings-button" onClick={props.onSettings}>
          <Settings size={16} />
          {texts.settings}
        </button>
        <div className="window-controls" aria-label="Window controls">
          <button type="button" className="window-control" aria-label="Minimize" title="Minimize" onClick={() => run(shell.minimize)}>
            <Minus size={14} />
          </button>
          <button
            type="button"
            className="window-control"
            aria-label="Maximize or restore"
            title="Maximize / Restore"
            data-testid="maximize-button"
            onClick={() => run(shell.toggleMaximize)}
          >
            <Square size={12} />
          </button>
          <button type="button" className="window-control close" aria-label="Close" title="Close" onClick={props.onClose}>
            <X size={14} />
          </button>
        </div>
      </div>
    </header>
  );
}
