import { defineConfig } from "vitest/config";

// Browser tests: node drives Debian's chromium against `diduraziv serve`.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.spec.ts"],
    testTimeout: 60_000,
    hookTimeout: 30_000,
  },
});
