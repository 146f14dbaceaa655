// What the layout flows measure: elements' boxes in viewport pixels, and a
// screenshot left beside the binary the flow ran, for a person to look at.
import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";
import { binaryPath } from "./serve";

/** The window's size when the settings name none. */
export const DEFAULT_WINDOW = { width: 1200, height: 800 };

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
  width: number;
  height: number;
}

/** The page's boxes of `selector`, in viewport pixels. */
export function boxes(page: Page, selector: string): Promise<Box[]> {
  return page.evaluate(
    (css) =>
      [...document.querySelectorAll(css)].map((element) => {
        const r = element.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height };
      }),
    selector,
  );
}

/** The box of the first element `selector` finds; fails when there is none. */
export async function box(page: Page, selector: string): Promise<Box> {
  const [found] = await boxes(page, selector);
  expect(found, selector).toBeDefined();
  return found;
}

/** The box of the element `locator` finds; fails when it has none. */
export async function boxOf(locator: Locator): Promise<Box> {
  const found = await locator.boundingBox();
  expect(found).not.toBeNull();
  const { x, y, width, height } = found!;
  return { top: y, bottom: y + height, left: x, right: x + width, width, height };
}

export async function screenshot(page: Page, name: string) {
  const folder = path.join(path.dirname(binaryPath), "..", "e2e-screenshots");
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: path.join(folder, name) });
}
