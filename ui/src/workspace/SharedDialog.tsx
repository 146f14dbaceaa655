// The workspace's one modal prompt and confirm dialog, in place of the
// webview's own. The request carries its answer function; every answer
// closes the dialog.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";

export type DialogRequest =
  | {
      kind: "confirm";
      title: string;
      message: string;
      danger: boolean;
      confirmText: string;
      resolve: (answer: boolean) => void;
    }
  | {
      kind: "input";
      title: string;
      message: string;
      confirmText: string;
      value: string;
      placeholder: string;
      multiline: boolean;
      resolve: (answer: string | null) => void;
    };

interface SharedDialogProps {
  request: DialogRequest;
  input: string;
  onInput: (text: string) => void;
  onAnswer: (confirmed: boolean) => void;
}

export function SharedDialog({ request, input, onInput, onAnswer }: SharedDialogProps) {
  const { t } = useTranslation();
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), [request]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onAnswer(false);
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      const multiline = request.kind === "input" && request.multiline;
      if (multiline && !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      onAnswer(true);
    }
  };
  const danger = request.kind === "confirm" && request.danger;

  return (
    <div className="wiki-dialog-backdrop" data-testid="wiki-dialog">
      <div className="wiki-dialog" role="dialog" aria-modal="true" aria-label={request.title}>
        <h2 className="wiki-dialog-title">{request.title}</h2>
        {request.message !== "" && <p className="wiki-dialog-message">{request.message}</p>}
        {request.kind === "input" && (
          <InputField request={request} input={input} onInput={onInput} onKeyDown={onKeyDown} field={field} />
        )}
        <div className="wiki-dialog-buttons">
          <button type="button" data-testid="wiki-dialog-cancel" onClick={() => onAnswer(false)}>
            {t("dialog.cancel")}
          </button>
          <button
            type="button"
            data-testid="wiki-dialog-confirm"
            className={danger ? "wiki-dialog-danger" : "wiki-dialog-accent"}
            onClick={() => onAnswer(true)}
          >
            {request.confirmText !== "" ? request.confirmText : t("dialog.ok")}
          </button>
        </div>
      </div>
    </div>
  );
}

interface InputFieldProps {
  request: Extract<DialogRequest, { kind: "input" }>;
  input: string;
  onInput: (text: string) => void;
  onKeyDown: (event: React.KeyboardEvent) => void;
  field: React.RefObject<HTMLInputElement & HTMLTextAreaElement>;
}

/** A text area of six rows for a multi-line prompt, else a one-line input. */
function InputField({ request, input, onInput, onKeyDown, field }: InputFieldProps) {
  const { t } = useTranslation();
  const shared = {
    ref: field,
    className: "wiki-dialog-input",
    "data-testid": "wiki-dialog-input",
    value: input,
    placeholder: request.placeholder,
    onKeyDown,
  };
  if (!request.multiline) return <input {...shared} onChange={(event) => onInput(event.target.value)} />;
  return (
    <>
      <textarea {...shared} rows={6} onChange={(event) => onInput(event.target.value)} />
      <p className="wiki-dialog-hint">{t("wiki.workflows.submitHint")}</p>
    </>
  );
}
