// The record and command types are written from contract/commands.json, the
// file the engine's tests hold the command table and its replies against; a
// contract changed without writing them again fails here.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

describe("command contract", () => {
  it("the generated record and command types match contract/commands.json", () => {
    const script = join(__dirname, "..", "..", "scripts", "gen-contract.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  });
});
