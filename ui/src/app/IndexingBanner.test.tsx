import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../ipc";
import { INDEXING_POLL_MS, IndexingBanner } from "./IndexingBanner";

vi.mock("../ipc", () => ({ invoke: vi.fn() }));

// Each ask of wiki_indexing takes the next answer; the last one repeats.
function answers(...replies: Array<boolean | Error>) {
  let asked = 0;
  vi.mocked(invoke).mockImplementation(async (command: string) => {
    if (command !== "wiki_indexing") throw `unexpected command ${command}`;
    const reply = replies[Math.min(asked++, replies.length - 1)];
    if (reply instanceof Error) throw reply.message;
    return reply as never;
  });
}

const banner = () => screen.queryByTestId("indexing-banner");
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const nextPoll = () => act(() => vi.advanceTimersByTimeAsync(INDEXING_POLL_MS));

describe("IndexingBanner", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(invoke).mockReset();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("shows while the sync runs and goes once it is over", async () => {
    answers(true, true, false);
    render(<IndexingBanner />);
    await settle();
    expect(banner()?.textContent).toBe("Indexing...");
    await nextPoll();
    expect(banner()).not.toBeNull();
    await nextPoll();
    expect(banner()).toBeNull();
    await nextPoll();
    expect(vi.mocked(invoke)).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["no sync runs", false],
    ["the back end cannot say", new Error("Command wiki_indexing not found")],
  ])("shows nothing and asks once when %s", async (_, reply) => {
    answers(reply);
    render(<IndexingBanner />);
    await settle();
    await nextPoll();
    expect(banner()).toBeNull();
    expect(vi.mocked(invoke)).toHaveBeenCalledTimes(1);
  });
});
