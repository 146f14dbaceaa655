// The front-end bench: vitest only runs it (TypeScript, the browser helpers of
// the e2e suite); it asserts nothing about time. Packages come from ui/.
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

export default {
  root: here,
  // Caches go with ui/'s packages, never into the source tree.
  cacheDir: path.join(here, "../../ui/node_modules/.vite-bench"),
  resolve: { alias: { "playwright-core": path.join(here, "../../ui/node_modules/playwright-core") } },
  test: {
    environment: "node",
    include: ["*.bench.ts"],
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
};
