// How many of a row's items fit in it, the rest going to a menu behind a
// "more" button: the items' widths come from a ruler that holds a copy of
// each (and of the button), never from the row, whose items change with
// the answer.
import { useLayoutEffect, useState, type RefObject } from "react";

/**
 * The largest count of leading items whose widths, with a gap between
 * each, fit in `room`; when not all fit, the "more" button's width and gap
 * count too.
 */
export function fittingCount(widths: readonly number[], more: number, gap: number, room: number): number {
  const total = widths.reduce((sum, width) => sum + width, 0) + gap * Math.max(0, widths.length - 1);
  if (total <= room) return widths.length;
  let used = more;
  let count = 0;
  for (const width of widths) {
    if (used + gap + width > room) break;
    used += gap + width;
    count++;
  }
  return count;
}

/**
 * The count for a row whose room is `row`'s width less `beside` (an element
 * shown next to the items while `besideShown`). The ruler's children are
 * the items' copies in order, then the button's.
 */
export function useFittingCount(
  row: RefObject<HTMLElement>,
  ruler: RefObject<HTMLElement>,
  beside: RefObject<HTMLElement>,
  besideShown: boolean,
): number {
  const [count, setCount] = useState(Number.MAX_SAFE_INTEGER);
  useLayoutEffect(() => {
    const rowElement = row.current;
    const rulerElement = ruler.current;
    if (rowElement === null || rulerElement === null || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const copies = [...rulerElement.children] as HTMLElement[];
      const more = copies.pop()?.offsetWidth ?? 0;
      const gap = parseFloat(getComputedStyle(rowElement).columnGap) || 0;
      const besideWidth = beside.current !== null ? beside.current.offsetWidth + gap : 0;
      const room = rowElement.clientWidth - besideWidth;
      setCount(fittingCount(copies.map((copy) => copy.offsetWidth), more, gap, room));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(rowElement);
    observer.observe(rulerElement);
    return () => observer.disconnect();
  }, [row, ruler, beside, besideShown]);
  return count;
}
