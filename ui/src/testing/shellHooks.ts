// Each test of the whole shell starts in English with nothing stored, and
// leaves no screen, no command answers and no stubbed globals behind. The
// test file itself mocks "../ipc" (a mock holds only in the file that asks).
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { i18n } from "../i18n";
import { invoke } from "../ipc";

export function resetShellBetweenTests(): void {
  beforeEach(async () => {
    window.localStorage.clear();
    await i18n.changeLanguage("en");
  });
  afterEach(() => {
    cleanup();
    vi.mocked(invoke).mockReset();
    vi.unstubAllGlobals();
  });
}
