// Writes the front end's types of the command contract both halves are
// built from (../contract/commands.json; the engine's tests check the
// command table and its replies against the same file):
// src/contract/records.gen.ts, every record and enumeration the commands
// exchange, and src/contract/commands.gen.ts, every command's arguments and
// reply. With --check it writes nothing and fails when a file on disk is not
// what it would write.
//
// Usage: node scripts/gen-contract.mjs [--check]
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const contractFile = join(here, "..", "..", "contract", "commands.json");
const outDir = join(here, "..", "src", "contract");
const header = "// Written by scripts/gen-contract.mjs from contract/commands.json; do not edit.";

// The contract's type texts are TypeScript already but for two names:
// integers are numbers, and a free-form JSON value is unknown until a guard
// has looked at it.
const scalars = { integer: "number", json: "unknown" };
const builtIn = new Set(["string", "number", "boolean", "null", "unknown"]);

function tsType(text) {
  return text.replace(/\b[a-z]+\b/g, (word) => scalars[word] ?? word);
}

// The record and enumeration names a type text uses.
function namesIn(text) {
  return (tsType(text).match(/\b[A-Za-z]+\b/g) ?? []).filter((name) => !builtIn.has(name));
}

function argType(arg) {
  switch (arg.type) {
    case "string":
      return "string";
    case "boolean":
      return "boolean";
    case "count":
      return "number";
    case "record":
      return arg.record;
    case "list":
      return arg.item === "byte" ? "number[]" : `${arg.item}[]`;
    default:
      throw new Error(`unknown argument type ${arg.type} of ${arg.name}`);
  }
}

export function generateRecords(contract) {
  const lines = [header, ""];
  for (const [name, texts] of Object.entries(contract.enums)) {
    lines.push(`export type ${name} = ${texts.map((t) => JSON.stringify(t)).join(" | ")};`, "");
  }
  for (const [name, fields] of Object.entries(contract.records)) {
    lines.push(`export interface ${name} {`);
    for (const field of fields) {
      lines.push(`  ${field.name}${field.optional ? "?" : ""}: ${tsType(field.type)};`);
    }
    lines.push("}", "");
  }
  return lines.join("\n");
}

export function generateCommands(contract) {
  const used = new Set();
  const body = [];
  for (const command of contract.commands) {
    const args = command.args.map((a) => `${a.name}${a.required ? "" : "?"}: ${argType(a)}`);
    const argsType = args.length === 0 ? "Record<string, never>" : `{ ${args.join("; ")} }`;
    const reply = tsType(command.reply);
    for (const text of [reply, ...command.args.map(argType)]) namesIn(text).forEach((n) => used.add(n));
    body.push(`  ${command.name}: Command<${argsType}, ${reply}>;`);
  }
  return [
    header,
    `import type { ${[...used].sort().join(", ")} } from "./records.gen";`,
    "",
    "/** One command: what it is called with and what it answers. */",
    "export interface Command<Args, Reply> {",
    "  args: Args;",
    "  reply: Reply;",
    "}",
    "",
    "/** Every command of the back end: its arguments and its reply. */",
    "export interface Commands {",
    ...body,
    "}",
    "",
  ].join("\n");
}

const contract = JSON.parse(readFileSync(contractFile, "utf8"));
const outputs = {
  "records.gen.ts": generateRecords(contract),
  "commands.gen.ts": generateCommands(contract),
};
let stale = false;
for (const [name, text] of Object.entries(outputs)) {
  const file = join(outDir, name);
  if (!process.argv.includes("--check")) {
    writeFileSync(file, text);
    continue;
  }
  let current = "";
  try {
    current = readFileSync(file, "utf8");
  } catch {
    // a missing file is out of date
  }
  if (current !== text) {
    console.error(`${file} is out of date: run node scripts/gen-contract.mjs`);
    stale = true;
  }
}
if (stale) process.exit(1);
