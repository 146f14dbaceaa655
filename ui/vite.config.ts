import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// JSX is compiled by Vite's own transform (tsconfig "jsx": "react-jsx"), so no
// React plug-in is needed for the build.
export default defineConfig({
  // The desktop window loads the development page from this address.
  server: { host: "localhost", port: 1421, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The editor chunk is large by nature and loads from the app itself.
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      // Mantine marks its modules "use client", which means nothing here.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  // The editor's Mantine stylesheet holds a media query that the minifier
  // rejects; recover and keep the rest of the rule set.
  css: { lightningcss: { errorRecovery: true } },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testing/waitBounds.ts"],
    // The first test of a file pays for loading the editor, the sanitiser
    // and the highlighter; on a loaded machine that alone can pass 5 s.
    testTimeout: 30_000,
    // A file's tests render whole panels and convert whole pages. On a busy
    // machine, a worker for every core but one would starve each of them,
    // so at most half the cores this process may use run files at once
    // (taskset counts), as in the browser flows.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
  },
});
