import { expect, it } from "vitest";
import { fittingCount } from "./fittingCount";

it.each([
  ["all, exactly filling the room", [50, 50, 50], 20, 10, 170, 3],
  ["all, with room to spare", [50, 50], 20, 10, 400, 2],
  ["those that fit beside the more button", [50, 50, 50], 20, 10, 169, 2],
  ["fewer when the more button would not fit after them", [50, 50, 50], 40, 10, 149, 1],
  ["none when only the more button fits", [50, 50], 20, 10, 60, 0],
  ["none of no items", [], 20, 10, 100, 0],
])("counts %s", (_, widths, more, gap, room, count) => {
  expect(fittingCount(widths, more, gap, room)).toBe(count);
});
