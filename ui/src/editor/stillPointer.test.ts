// @vitest-environment jsdom
import { afterEach, expect, it } from "vitest";
import { dropStillMouseMoves } from "./stillPointer";

const heard: [number, number][] = [];
const listen = (event: MouseEvent) => heard.push([event.clientX, event.clientY]);
let stop = () => {};

afterEach(() => {
  stop();
  document.removeEventListener("mousemove", listen, true);
  heard.length = 0;
});

const move = (x: number, y: number) =>
  document.body.dispatchEvent(new MouseEvent("mousemove", { clientX: x, clientY: y, bubbles: true }));

it("lets every real move through, drops a repeat of the last spot, and stops when asked", () => {
  stop = dropStillMouseMoves();
  document.addEventListener("mousemove", listen, true);
  for (const [x, y] of [[10, 10], [10, 10], [10, 11], [10, 11], [10, 11], [10, 10]]) move(x, y);
  expect(heard).toEqual([[10, 10], [10, 11], [10, 10]]);
  stop();
  move(10, 10);
  expect(heard).toHaveLength(4);
});
