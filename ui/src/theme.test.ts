import postcss from "postcss";
import tailwindcss from "tailwindcss";
import { describe, expect, it } from "vitest";
import config from "../tailwind.config";

// Generates the utilities for the given class names with the project's theme.
async function utilities(classes: string): Promise<string> {
  const plugin = tailwindcss({ ...config, content: [{ raw: `<div class="${classes}"></div>` }] });
  const result = await postcss([plugin]).process("@tailwind utilities;", { from: undefined });
  return result.css.replace(/\s+/g, " ");
}

describe("the theme's utility colours", () => {
  it.each([
    { cls: "bg-tavo-bg/60", css: "color-mix(in srgb, var(--tavo-bg) calc(0.6 * 100%), transparent)" },
    { cls: "border-tavo-accent/10", css: "color-mix(in srgb, var(--tavo-accent) calc(0.1 * 100%), transparent)" },
    { cls: "text-tavo-muted", css: "color-mix(in srgb, var(--tavo-muted) calc(var(--tw-text-opacity, 1) * 100%), transparent)" },
  ])("$cls is the variable at its opacity", async ({ cls, css }) => {
    expect(await utilities(cls)).toContain(css);
  });

  it("uses the interface's monospace family for font-mono", async () => {
    expect(await utilities("font-mono")).toContain("font-family: JetBrains Mono, Fira Code, Consolas, monospace");
  });
});
