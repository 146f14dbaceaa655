// The import-cycle check that `npm test` runs over src/, on small trees:
// which import forms count, and that a cycle fails with its files named.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";

const script = join(__dirname, "..", "scripts", "check-import-cycles.mjs");
let tree = "";

function check(files: Record<string, string>): { ok: boolean; output: string } {
  tree = mkdtempSync(join(tmpdir(), "cycles-"));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(tree, path)), { recursive: true });
    writeFileSync(join(tree, path), text);
  }
  try {
    return { ok: true, output: execFileSync(process.execPath, [script, tree], { encoding: "utf8" }) };
  } catch (error) {
    return { ok: false, output: String((error as { stdout?: string }).stdout ?? "") };
  }
}

afterEach(() => rmSync(tree, { recursive: true, force: true }));

describe("import cycle check", () => {
  // a.ts imports b as given; b imports a back.
  it.each([
    ["a plain import", 'import { b } from "./b";', "b.ts", true],
    ["a type-only import", 'import type { B } from "./b";', "b.ts", true],
    ["a re-export", 'export { b } from "./b";', "b.ts", true],
    ["a dynamic import", 'const b = import("./b");', "b.ts", true],
    ["a folder's index", 'import { b } from "./dir";', "dir/index.ts", true],
    ["an import of a package", 'import { b } from "b";', "b.ts", false],
    ["an import in a comment", '// import { b } from "./b";', "b.ts", false],
  ])("%s (cycle: %s)", (_name, importOfB, fileOfB, cycles) => {
    const back = fileOfB === "b.ts" ? 'import { a } from "./a";' : 'import { a } from "../a";';
    const result = check({ "a.ts": importOfB, [fileOfB]: back });
    expect(result.ok).toBe(!cycles);
  });

  it("names every file of a cycle and leaves tests out", () => {
    const result = check({
      "x.ts": 'import "./y";',
      "y.tsx": 'import "./z";',
      "z.ts": 'import "./x";',
      "x.test.ts": 'import "./x";',
      "free.ts": 'import "./x";',
    });
    expect(result.ok).toBe(false);
    expect(result.output).toMatch(/import cycle of 3 files/);
    expect(result.output).not.toMatch(/free\.ts|x\.test\.ts/);
  });
});
