import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { INLINE_MATH_UPDATED, InlineMathEditor } from "./InlineMathEditor";

function edit(latex: string) {
  const onCommit = vi.fn();
  const updated = vi.fn();
  window.addEventListener(INLINE_MATH_UPDATED, updated);
  render(<InlineMathEditor latex={latex} onCommit={onCommit} />);
  fireEvent.click(screen.getByTestId("wiki-inline-math-editor"));
  const input = screen.getByTestId("wiki-inline-math-input") as HTMLInputElement;
  return { input, onCommit, updated, stop: () => window.removeEventListener(INLINE_MATH_UPDATED, updated) };
}

describe("InlineMathEditor", () => {
  afterEach(cleanup);

  it.each([
    ["commits a trimmed source on Enter", " x^2 ", (input: HTMLElement) => fireEvent.keyDown(input, { key: "Enter" }), "x^2"],
    ["commits on leaving the field", "y", (input: HTMLElement) => fireEvent.blur(input), "y"],
    ["keeps the source when the field is cleared", "  ", (input: HTMLElement) => fireEvent.keyDown(input, { key: "Enter" }), undefined],
    ["sends nothing for an unchanged source", "a", (input: HTMLElement) => fireEvent.keyDown(input, { key: "Enter" }), undefined],
    ["cancels on Escape, and the blur after it changes nothing", "z", (input: HTMLElement) => {
      fireEvent.keyDown(input, { key: "Escape" });
      fireEvent.blur(input);
    }, undefined],
  ])("%s", (_, typed, finish, committed) => {
    const { input, onCommit, updated, stop } = edit("a");
    expect(input.value).toBe("a");
    fireEvent.change(input, { target: { value: typed } });
    act(() => finish(input));
    stop();
    expect(onCommit.mock.calls).toEqual(committed === undefined ? [] : [[committed]]);
    expect(updated).toHaveBeenCalledTimes(committed === undefined ? 0 : 1);
    expect(screen.queryByTestId("wiki-inline-math-input")).toBeNull();
  });

  it("shows the source between dollars as its tooltip and restores it after a cancel", () => {
    const { input, stop } = edit("a+b");
    expect(screen.getByTestId("wiki-inline-math-editor").getAttribute("title")).toBe("$a+b$");
    fireEvent.change(input, { target: { value: "changed" } });
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(screen.getByTestId("wiki-inline-math-editor"));
    expect((screen.getByTestId("wiki-inline-math-input") as HTMLInputElement).value).toBe("a+b");
    stop();
  });
});
