// The rows of a long list of equal-height rows that its scrolling ancestor
// shows, with a margin either side, so a list of 100,000 entries puts a
// screenful into the page. The margin keeps the row after the focused one
// there, so Tab walks the whole list: focus scrolls, and the window follows.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/** Rows drawn beyond each edge of the visible part. */
const MARGIN_ROWS = 20;
/** Rows drawn before the list has been laid out (and where nothing is laid out). */
const UNMEASURED_ROWS = 80;

export interface RowRange {
  start: number;
  end: number;
}

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** The range of rows, of `rowHeight` pixels each, that `list` should draw. */
export function visibleRows(list: HTMLElement, rowCount: number, rowHeight: number): RowRange {
  const scroller = scrollingAncestor(list);
  const viewTop = scroller ? scroller.getBoundingClientRect().top : 0;
  const viewHeight = scroller ? scroller.clientHeight : window.innerHeight;
  if (viewHeight <= 0) return { start: 0, end: Math.min(rowCount, UNMEASURED_ROWS) };
  const offset = viewTop - list.getBoundingClientRect().top;
  const first = Math.floor(offset / rowHeight) - MARGIN_ROWS;
  const last = Math.ceil((offset + viewHeight) / rowHeight) + MARGIN_ROWS;
  const start = Math.min(rowCount, Math.max(0, first));
  return { start, end: Math.max(start, Math.min(rowCount, last)) };
}

function sameRange(a: RowRange, b: RowRange) {
  return a.start === b.start && a.end === b.end;
}

export function useVisibleRows(list: RefObject<HTMLElement>, rowCount: number, rowHeight: number): RowRange {
  const [range, setRange] = useState<RowRange>({ start: 0, end: Math.min(rowCount, UNMEASURED_ROWS) });
  const measure = useRef(() => {});
  measure.current = () => {
    if (list.current === null) return;
    const next = visibleRows(list.current, rowCount, rowHeight);
    setRange((current) => (sameRange(current, next) ? current : next));
  };
  // After every render: the list, or one above it in the same scroller, may have changed.
  useLayoutEffect(() => measure.current());
  useLayoutEffect(() => {
    const element = list.current;
    if (element === null) return;
    const onChange = () => measure.current();
    const scroller = scrollingAncestor(element) ?? window;
    scroller.addEventListener("scroll", onChange, { passive: true });
    window.addEventListener("resize", onChange);
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(onChange);
    if (resized && scroller instanceof HTMLElement) resized.observe(scroller);
    return () => {
      scroller.removeEventListener("scroll", onChange);
      window.removeEventListener("resize", onChange);
      resized?.disconnect();
    };
  }, [list]);
  return { start: Math.min(range.start, rowCount), end: Math.min(range.end, rowCount) };
}
