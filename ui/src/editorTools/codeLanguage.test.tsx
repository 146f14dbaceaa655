// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { CodeLanguageControl } from "./CodeLanguageControl";
import { languageToApply, selectChoice, selectValueFor, typedLanguage } from "./codeLanguage";

describe("the code-language rules", () => {
  it.each([
    ["ts", "ts"],
    ["yaml", "yaml"],
    ["kotlin", "__custom__"],
    ["", "__custom__"],
    ["TS", "__custom__"],
  ])("a block in %j shows the option %j", (language, option) => {
    expect(selectValueFor(language)).toBe(option);
  });

  it.each([
    [" kotlin ", "kotlin"],
    ["", "text"],
    ["   ", "text"],
  ])("the text %j applies %j", (text, language) => {
    expect(languageToApply(text)).toBe(language);
  });

  it("applies a chosen option, empties the input for Custom..., and applies typed text unless blank", () => {
    expect(selectChoice("rust")).toEqual({ codeLanguage: "rust", apply: "rust" });
    expect(selectChoice("__custom__")).toEqual({ codeLanguage: "" });
    expect(typedLanguage("kotlin")).toEqual({ codeLanguage: "kotlin", apply: "kotlin" });
    expect(typedLanguage("  ")).toEqual({ codeLanguage: "  " });
  });
});

describe("the code-language control", () => {
  afterEach(cleanup);

  function Control({ initial, applied }: { initial: string; applied: string[] }) {
    const [codeLanguage, setCodeLanguage] = useState(initial);
    return (
      <CodeLanguageControl
        t={(key) => key}
        codeLanguage={codeLanguage}
        setCodeLanguage={setCodeLanguage}
        applyCodeLanguage={(language) => applied.push(language)}
      />
    );
  }

  it("offers the thirteen languages and Custom..., in order", () => {
    const { getByTestId } = render(<Control initial="text" applied={[]} />);
    const options = [...(getByTestId("wiki-code-language-select") as HTMLSelectElement).options].map((o) => o.value);
    expect(options).toEqual([
      "text", "ts", "js", "tsx", "jsx", "python", "rust", "json", "markdown", "bash", "powershell", "sql", "yaml", "__custom__",
    ]);
  });

  it("Custom... shows an empty input and keeps the block's language until something is typed", () => {
    const applied: string[] = [];
    const { getByTestId, queryByTestId } = render(<Control initial="python" applied={applied} />);
    expect(queryByTestId("wiki-code-language-input")).toBeNull();
    fireEvent.change(getByTestId("wiki-code-language-select"), { target: { value: "__custom__" } });
    const input = getByTestId("wiki-code-language-input") as HTMLInputElement;
    expect(input.value).toBe("");
    expect(applied).toEqual([]);

    fireEvent.change(input, { target: { value: "kotlin" } });
    expect(applied).toEqual(["kotlin"]);
    expect((getByTestId("wiki-code-language-input") as HTMLInputElement).value).toBe("kotlin");
    expect((getByTestId("wiki-code-language-select") as HTMLSelectElement).value).toBe("__custom__");

    fireEvent.change(getByTestId("wiki-code-language-input"), { target: { value: "ts" } });
    expect(applied).toEqual(["kotlin", "ts"]);
    expect((getByTestId("wiki-code-language-select") as HTMLSelectElement).value).toBe("ts");
    expect(queryByTestId("wiki-code-language-input")).toBeNull();
  });

  it("shows a block's own language that is not offered in the input", () => {
    const { getByTestId } = render(<Control initial="kotlin" applied={[]} />);
    expect((getByTestId("wiki-code-language-select") as HTMLSelectElement).value).toBe("__custom__");
    expect((getByTestId("wiki-code-language-input") as HTMLInputElement).value).toBe("kotlin");
  });
});
