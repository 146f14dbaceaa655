// The root of the front end: the window's own title bar, the message strip,
// the workspace, and the Settings and About dialogs. It owns the front end's
// copy of the desktop settings and talks to the back end only through the
// desktop commands.
import { CircleCheck, X } from "lucide-react";
import { useEffect, useState } from "react";
import { i18n, languageOf, switchLanguage } from "../i18n";
import { shellTexts } from "../i18n/shellTexts";
import { AboutDialog } from "./AboutDialog";
import { IndexingBanner } from "./IndexingBanner";
import { useMessage } from "./messageStrip";
import { desktopCommands, isLlmReady, type DesktopSettings } from "./settings";
import { SettingsDialog } from "./SettingsDialog";
import { TitleBar } from "./TitleBar";
import { useWindowClose } from "./windowClose";
import { WorkspaceEntry } from "./WorkspaceEntry";
import "./app-shell.css";

export function AppShell() {
  const [saved, setSaved] = useState<DesktopSettings | null>(null);
  const [working, setWorking] = useState<DesktopSettings | null>(null);
  const [settingsPath, setSettingsPath] = useState("");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [keyNotice, setKeyNotice] = useState("");
  const [aboutOpen, setAboutOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);

  const language = languageOf(saved?.language);
  const texts = shellTexts[language];
  const message = useMessage(texts.error);
  const showError = (error: unknown) => message.show(texts.error + String(error));
  const windowClose = useWindowClose(showError);

  const adopt = async (record: DesktopSettings) => {
    setSaved(record);
    setWorking(record);
    await switchLanguage(languageOf(record.language));
  };

  useEffect(() => {
    let shown = true;
    Promise.all([desktopCommands.getSettings(), desktopCommands.settingsPath()]).then(
      async ([record, path]) => {
        if (!shown) return;
        setSettingsPath(path);
        await adopt(record);
      },
      // Always the English label: no settings, so no language of their own yet.
      (error: unknown) => shown && message.show(shellTexts.en.error + String(error)),
    );
    return () => {
      shown = false;
    };
    // Loaded once, when the shell is first shown.
  }, []);

  const switchShellLanguage = async () => {
    if (saved === null) return;
    const target = saved.language === "en" ? "zh" : "en";
    try {
      await adopt(await desktopCommands.saveSettings({ ...saved, language: target }));
    } catch (error) {
      showError(error);
    }
  };

  const openSettings = () => {
    if (saved === null) return;
    setWorking(saved);
    setKeyNotice("");
    setSettingsOpen(true);
  };

  const save = async () => {
    if (working === null || saving) return;
    const rootChanged = saved !== null && working.wikiRoot !== saved.wikiRoot;
    if (rootChanged && !window.confirm(texts.restartConfirm)) return;
    // The restart drops the editor's content as closing does; declined, the
    // dialog stays with the working copy.
    if (rootChanged && !(await windowClose.mayDropEdits())) return;
    setSaving(true);
    setKeyNotice("");
    message.show("");
    try {
      const { apiKeyNotStored, ...record } = await desktopCommands.saveSettings(working);
      await adopt(record);
      const after = shellTexts[languageOf(record.language)];
      if (apiKeyNotStored !== undefined && !rootChanged) {
        // Saved, but the key lives only in this run: the dialog stays to say so.
        setKeyNotice(apiKeyNotStored);
        message.show(after.saved);
        return;
      }
      setSettingsOpen(false);
      if (rootChanged) {
        message.show(after.restarting);
        await desktopCommands.restart();
      } else {
        message.show(after.saved);
      }
    } catch (error) {
      // The dialog and the working copy stay, so nothing typed is lost.
      showError(error);
    } finally {
      setSaving(false);
    }
  };

  const test = async () => {
    if (working === null || testing) return;
    setTesting(true);
    message.show("");
    try {
      const reply = await desktopCommands.testLlm(working.llm);
      message.show(`${texts.testOk} ${reply}`);
    } catch (error) {
      showError(error);
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="app-shell">
      <TitleBar
        texts={texts}
        wikiRoot={saved?.wikiRoot ?? null}
        llmReady={isLlmReady(saved)}
        language={language}
        onSwitchLanguage={switchShellLanguage}
        onAbout={() => setAboutOpen(true)}
        onSettings={openSettings}
        onClose={windowClose.close}
        onError={showError}
      />
      <IndexingBanner />
      {message.text !== "" && (
        <div className={"app-message" + (message.error ? " error" : "")} data-testid="app-message">
          {message.error ? <X size={14} /> : <CircleCheck size={14} />}
          <span>{message.text}</span>
        </div>
      )}
      <main className="app-main">
        <WorkspaceEntry i18n={i18n} guardSlot={windowClose.guard} />
      </main>
      {settingsOpen && working !== null && (
        <SettingsDialog
          texts={texts}
          working={working}
          settingsPath={settingsPath}
          keyNotice={keyNotice}
          saving={saving}
          testing={testing}
          onChange={setWorking}
          onClose={() => setSettingsOpen(false)}
          onSave={save}
          onTest={test}
        />
      )}
      {aboutOpen && <AboutDialog texts={texts} onClose={() => setAboutOpen(false)} />}
    </div>
  );
}
