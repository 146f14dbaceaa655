import type { Translate } from "../i18n";
import { CODE_LANGUAGES, CUSTOM_LANGUAGE, isOfferedLanguage, selectChoice, selectValueFor, typedLanguage } from "./codeLanguage";

interface CodeLanguageControlProps {
  t: Translate;
  codeLanguage: string;
  setCodeLanguage(language: string): void;
  applyCodeLanguage(language: string): void;
}

/** The language of the code block at the cursor: one of the offered ones, or any typed. */
export function CodeLanguageControl({ t, codeLanguage, setCodeLanguage, applyCodeLanguage }: CodeLanguageControlProps) {
  const take = (choice: { codeLanguage: string; apply?: string }) => {
    setCodeLanguage(choice.codeLanguage);
    if (choice.apply !== undefined) applyCodeLanguage(choice.apply);
  };
  return (
    <span className="wiki-code-language">
      <label htmlFor="wiki-code-language-select">{t("wiki.codeBlock.language")}</label>
      <select
        id="wiki-code-language-select"
        data-testid="wiki-code-language-select"
        value={selectValueFor(codeLanguage)}
        onChange={(event) => take(selectChoice(event.target.value))}
      >
        {CODE_LANGUAGES.map((language) => (
          <option key={language} value={language}>
            {language}
          </option>
        ))}
        <option value={CUSTOM_LANGUAGE}>{t("wiki.codeBlock.customLanguage")}</option>
      </select>
      {!isOfferedLanguage(codeLanguage) && (
        <input
          data-testid="wiki-code-language-input"
          placeholder={t("wiki.codeBlock.languagePlaceholder")}
          spellCheck={false}
          style={{ width: "7rem" }}
          value={codeLanguage}
          onChange={(event) => take(typedLanguage(event.target.value))}
        />
      )}
    </span>
  );
}
