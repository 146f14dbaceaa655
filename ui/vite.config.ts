import { defineConfig } from "vitest/config";

// JSX is compiled by Vite's own transform (tsconfig "jsx": "react-jsx"), so no
// React plug-in is needed for the build.
export default defineConfig({
  // The desktop window loads the development page from this address.
  server: { host: "localhost", port: 1421, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
