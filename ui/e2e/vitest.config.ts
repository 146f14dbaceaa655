import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import { HOOK_WITHIN_MS, SHOWN_WITHIN_MS, TEST_WITHIN_MS } from "./time";

// Browser tests: node drives Debian's chromium against `diduraziv serve`.
// Each file runs one Chromium and one or more servers, so at most half the
// cores this process may use run files at once (taskset counts).
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.spec.ts"],
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    testTimeout: TEST_WITHIN_MS,
    hookTimeout: HOOK_WITHIN_MS,
    expect: { poll: { timeout: SHOWN_WITHIN_MS } },
  },
});
