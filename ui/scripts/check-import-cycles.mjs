// Fails when the modules under src/ import each other in a cycle, and prints
// each cycle found. Every import and re-export of a relative path counts,
// type-only ones included: a cycle of types still ties the files together.
// Test files are left out; they sit at the edge of the graph.
//
// Usage: node scripts/check-import-cycles.mjs [SRC_DIR]   (default: src)
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";

const root = resolve(process.argv[2] ?? "src");
const extensions = [".ts", ".tsx"];
const isTest = (file) => /\.test\.tsx?$/.test(file);

function listModules(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...listModules(path));
    else if (extensions.some((e) => name.endsWith(e)) && !isTest(name)) out.push(path);
  }
  return out;
}

// The file a relative specifier names, or null for one outside the tree.
function resolveSpecifier(from, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier);
  const candidates = [base, ...extensions.map((e) => base + e), ...extensions.map((e) => join(base, "index" + e))];
  for (const candidate of candidates) {
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // not this one
    }
  }
  return null;
}

const importPattern = /(?:^|[\s;])(?:import|export)\s[^;]*?from\s*["']([^"']+)["']|(?:^|[\s;])import\s*["']([^"']+)["']|import\(\s*["']([^"']+)["']\s*\)/g;

function importsOf(file) {
  const text = readFileSync(file, "utf8").replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  const found = new Set();
  for (const match of text.matchAll(importPattern)) {
    const target = resolveSpecifier(file, match[1] ?? match[2] ?? match[3]);
    if (target && !isTest(target)) found.add(target);
  }
  return [...found].sort();
}

// Tarjan's strongly connected components; every component of more than one
// module, or a module importing itself, is a cycle.
const modules = listModules(root);
const edges = new Map(modules.map((m) => [m, importsOf(m)]));
let counter = 0;
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
const cycles = [];

function visit(v) {
  index.set(v, counter);
  low.set(v, counter);
  counter++;
  stack.push(v);
  onStack.add(v);
  for (const w of edges.get(v) ?? []) {
    if (!index.has(w)) {
      visit(w);
      low.set(v, Math.min(low.get(v), low.get(w)));
    } else if (onStack.has(w)) {
      low.set(v, Math.min(low.get(v), index.get(w)));
    }
  }
  if (low.get(v) !== index.get(v)) return;
  const component = [];
  let w;
  do {
    w = stack.pop();
    onStack.delete(w);
    component.push(w);
  } while (w !== v);
  if (component.length > 1 || (edges.get(v) ?? []).includes(v)) cycles.push(component.sort());
}

for (const m of modules) if (!index.has(m)) visit(m);

for (const cycle of cycles) {
  console.log(`import cycle of ${cycle.length} files:`);
  for (const file of cycle) console.log(`  ${relative(process.cwd(), file)}`);
}
process.exit(cycles.length === 0 ? 0 : 1);
