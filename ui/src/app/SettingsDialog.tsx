import { LoaderCircle, X } from "lucide-react";
import type { ShellTextKey } from "../i18n/shellTexts";
import type { DesktopSettings, LlmSettings } from "./settings";

export interface SettingsDialogProps {
  texts: Record<ShellTextKey, string>;
  working: DesktopSettings;
  settingsPath: string;
  /** Why the last save could not keep the API key; empty when it did. */
  keyNotice: string;
  saving: boolean;
  testing: boolean;
  onChange: (next: DesktopSettings) => void;
  onClose: () => void;
  onSave: () => void;
  onTest: () => void;
}

const BASE_URL_PLACEHOLDER = "https://api.openai.com/v1";

export function SettingsDialog(props: SettingsDialogProps) {
  const { texts, working, onChange } = props;
  // Texts go as typed: the back end trims and normalises what it stores.
  const set = <K extends keyof DesktopSettings>(key: K, value: DesktopSettings[K]) =>
    onChange({ ...working, [key]: value });
  const setLlm = <K extends keyof LlmSettings>(key: K, value: LlmSettings[K]) =>
    onChange({ ...working, llm: { ...working.llm, [key]: value } });

  return (
    <div className="modal-backdrop" onMouseDown={props.onClose}>
      <section className="settings-modal" data-testid="settings-dialog" onMouseDown={(e) => e.stopPropagation()}>
        <div className="modal-title-row">
          <div>
            <h2>{texts.settings}</h2>
            <p>{props.settingsPath !== "" ? `${texts.settingsPath}: ${props.settingsPath}` : texts.subtitle}</p>
          </div>
          <button type="button" className="icon-button" onClick={props.onClose} data-testid="settings-close">
            <X size={18} />
          </button>
        </div>
        <label className="field">
          <span>{texts.language}</span>
          <select value={working.language} data-testid="settings-language" onChange={(e) => set("language", e.target.value)}>
            <option value="en">{texts.english}</option>
            <option value="zh">{texts.chinese}</option>
          </select>
        </label>
        <label className="field">
          <span>{texts.wikiRoot}</span>
          <input value={working.wikiRoot} data-testid="settings-wiki-root" onChange={(e) => set("wikiRoot", e.target.value)} />
          <small>{texts.rootRestart}</small>
        </label>
        <div className="settings-section">
          <div className="section-title">{texts.provider}</div>
          <label className="checkbox-row">
            <input
              type="checkbox"
              checked={working.llm.enabled}
              data-testid="settings-llm-enabled"
              onChange={(e) => setLlm("enabled", e.target.checked)}
            />
            <span>{texts.enableLlm}</span>
          </label>
          <label className="field">
            <span>{texts.baseUrl}</span>
            <input
              value={working.llm.baseUrl}
              placeholder={BASE_URL_PLACEHOLDER}
              data-testid="settings-base-url"
              onChange={(e) => setLlm("baseUrl", e.target.value)}
            />
          </label>
          <label className="field">
            <span>{texts.model}</span>
            <input
              value={working.llm.model}
              placeholder="gpt-5-mini"
              data-testid="settings-model"
              onChange={(e) => setLlm("model", e.target.value)}
            />
          </label>
          <label className="field">
            <span>{texts.apiKey}</span>
            <input
              type="password"
              value={working.llm.apiKey}
              data-testid="settings-api-key"
              onChange={(e) => setLlm("apiKey", e.target.value)}
            />
            <small>{texts.apiKeyHint}</small>
            {props.keyNotice !== "" && (
              <small className="field-warning" role="alert" data-testid="settings-key-notice">
                {props.keyNotice}
              </small>
            )}
          </label>
          <label className="field">
            <span>{texts.temperature}</span>
            <input
              type="number"
              min={0}
              max={2}
              step={0.1}
              value={working.llm.temperature}
              data-testid="settings-temperature"
              onChange={(e) => setLlm("temperature", Number(e.target.value))}
            />
          </label>
        </div>
        <div className="modal-actions">
          <button type="button" className="secondary-button" disabled={props.testing} data-testid="settings-test" onClick={props.onTest}>
            {props.testing && <LoaderCircle size={15} className="spin" />}
            {props.testing ? texts.testing : texts.test}
          </button>
          <span className="action-spacer" />
          <button type="button" className="secondary-button" data-testid="settings-cancel" onClick={props.onClose}>
            {texts.cancel}
          </button>
          <button type="button" className="primary-button" disabled={props.saving} data-testid="settings-save" onClick={props.onSave}>
            {props.saving && <LoaderCircle size={15} className="spin" />}
            {texts.save}
          </button>
        </div>
      </section>
    </div>
  );
}
