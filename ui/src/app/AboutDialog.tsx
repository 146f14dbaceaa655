import { X } from "lucide-react";
import type { ShellTextKey } from "../i18n/shellTexts";
import { APP_VERSION } from "../version";
import { componentLicenses } from "./componentLicenses";

export function AboutDialog({ texts, onClose }: { texts: Record<ShellTextKey, string>; onClose: () => void }) {
  return (
    <div className="modal-backdrop" onMouseDown={onClose}>
      <section className="settings-modal about-modal" data-testid="about-dialog" onMouseDown={(e) => e.stopPropagation()}>
        <div className="modal-title-row">
          <div>
            <h2>{texts.about}</h2>
            <p data-testid="about-version">
              {texts.title} {texts.version} {APP_VERSION}
            </p>
          </div>
          <button type="button" className="icon-button" onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        <div className="section-title">{texts.thirdParty}</div>
        <p className="about-note">{texts.thirdPartyNote}</p>
        <div className="license-table" data-testid="license-table">
          <div className="license-row license-header">
            <span>{texts.component}</span>
            <span>{texts.license}</span>
            <span>{texts.role}</span>
          </div>
          {componentLicenses.map((c) => (
            <div className="license-row" key={c.name}>
              <span>
                <strong>{c.name}</strong>
                <small>{c.version}</small>
              </span>
              <span>{c.license}</span>
              <span>{c.role}</span>
            </div>
          ))}
        </div>
        <div className="modal-actions">
          <span className="action-spacer" />
          <button type="button" className="primary-button" onClick={onClose}>
            {texts.ok}
          </button>
        </div>
      </section>
    </div>
  );
}
