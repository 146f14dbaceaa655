// Utilities are generated from the class names the markup uses. Each theme
// colour is its CSS variable; Tailwind 3 cannot put a "/N" opacity on a bare
// var(), so the opacity is mixed in with color-mix.
import type { Config } from "tailwindcss";

const themeColour = (name: string) =>
  `color-mix(in srgb, var(--${name}) calc(<alpha-value> * 100%), transparent)`;

export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: Object.fromEntries(
        ["tavo-bg", "tavo-surface", "tavo-border", "tavo-accent", "tavo-text", "tavo-muted", "tavo-info"].map(
          (name) => [name, themeColour(name)],
        ),
      ),
      fontFamily: {
        sans: ["Inter", "system-ui", "sans-serif"],
        mono: ["JetBrains Mono", "Fira Code", "Consolas", "monospace"],
      },
    },
  },
  plugins: [],
} satisfies Config;
