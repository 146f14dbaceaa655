// Writes src/contract/commands.gen.ts, the types of every command's
// arguments and reply, from the contract both halves are built from
// (../contract/commands.json; the engine's tests check the command table
// against the same file). With --check it writes nothing and fails when the
// file on disk is not what it would write.
//
// Usage: node scripts/gen-contract.mjs [--check]
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const contractFile = join(here, "..", "..", "contract", "commands.json");
const outFile = join(here, "..", "src", "contract", "commands.gen.ts");

// The records the back end reads by name, as the screens type them.
const recordTypes = {
  StandaloneWikiSettings: "DesktopSettings",
  StandaloneLlmSettings: "LlmSettings",
};

function argType(arg) {
  switch (arg.type) {
    case "string":
      return "string";
    case "boolean":
      return "boolean";
    case "count":
      return "number";
    case "record":
      return recordTypes[arg.record] ?? "WikiRecord";
    case "list":
      return arg.item === "byte" ? "number[]" : `${recordTypes[arg.item] ?? "WikiRecord"}[]`;
    default:
      throw new Error(`unknown argument type ${arg.type} of ${arg.name}`);
  }
}

export function generate(contract) {
  const lines = [
    "// Written by scripts/gen-contract.mjs from contract/commands.json; do not edit.",
    'import type { Command, DesktopSettings, LlmSettings, Page, SavedSettings, UnifiedSearchResult, WikiRecord } from "./records";',
    "",
    "/** Every command of the back end: its arguments and its reply. */",
    "export interface Commands {",
  ];
  for (const command of contract.commands) {
    const args = command.args.map((a) => `${a.name}${a.required ? "" : "?"}: ${argType(a)}`);
    const argsType = args.length === 0 ? "Record<string, never>" : `{ ${args.join("; ")} }`;
    lines.push(`  ${command.name}: Command<${argsType}, ${command.reply}>;`);
  }
  lines.push("}", "");
  return lines.join("\n");
}

const text = generate(JSON.parse(readFileSync(contractFile, "utf8")));
if (process.argv.includes("--check")) {
  let current = "";
  try {
    current = readFileSync(outFile, "utf8");
  } catch {
    // a missing file is out of date
  }
  if (current !== text) {
    console.error(`${outFile} is out of date: run node scripts/gen-contract.mjs`);
    process.exit(1);
  }
} else {
  writeFileSync(outFile, text);
}
