// Drives the application's window through WebKit's remote inspector: opens a
// page from the workspace's page tree and reports what its two views show. Exit 0
// when the formula, the highlighted code and the local image rendered, with
// KaTeX's fonts loaded and no content-policy violation.
const [port, pageId] = process.argv.slice(2);
const DEADLINE_MS = 60_000;
const started = Date.now();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(why) {
  console.error(why);
  process.exit(1);
}

async function connect() {
  while (Date.now() - started < DEADLINE_MS) {
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      const socket = /socket\/\d+\/\d+\/WebPage/.exec(listing);
      if (socket && listing.includes("app://localhost/")) return new WebSocket(`ws://127.0.0.1:${port}/${socket[0]}`);
    } catch {
      // The window is not up yet.
    }
    await sleep(250);
  }
  fail("the window's page never became inspectable");
}

const ws = await connect();
let target;
let nextId = 1;
const waiting = new Map();
ws.onmessage = (event) => {
  const message = JSON.parse(event.data);
  if (message.method === "Target.targetCreated") target = message.params.targetInfo.targetId;
  if (message.method !== "Target.dispatchMessageFromTarget") return;
  const reply = JSON.parse(message.params.message);
  waiting.get(reply.id)?.(reply);
  waiting.delete(reply.id);
};
await new Promise((resolve) => (ws.onopen = resolve));
while (target === undefined) await sleep(50);

function evaluate(expression) {
  const id = nextId++;
  const message = { id, method: "Runtime.evaluate", params: { expression, returnByValue: true } };
  ws.send(JSON.stringify({ id, method: "Target.sendMessageToTarget", params: { targetId: target, message: JSON.stringify(message) } }));
  return new Promise((resolve) => waiting.set(id, (reply) => resolve(reply.result?.result?.value)));
}

async function until(expression, what) {
  while (Date.now() - started < DEADLINE_MS) {
    if (await evaluate(expression)) return;
    await sleep(250);
  }
  fail(`timed out waiting for ${what}`);
}

const button = `document.querySelector('[data-page-id="${pageId}"]')`;
await until(`!!${button}`, "the page list");
await evaluate(`window.__violations = [];
  document.addEventListener("securitypolicyviolation", (e) => window.__violations.push(e.violatedDirective + " " + e.blockedURI));
  ${button}.click(); true`);
const editorPanel = `document.querySelector('[data-testid="wiki-formatted-editor-panel"]')`;
await until(`!!${editorPanel}?.querySelector(".wiki-formula-preview .katex") && ${editorPanel}.querySelector(".wiki-image-block img")?.complete`, "the editor");
await evaluate(`document.querySelector('[data-testid="wiki-view-tab-read"]').click(); true`);
const read = `document.querySelector('[data-testid="wiki-read-panel"]')`;
await until(`!!${read} && !!${read}.querySelector(".katex") && ${read}.querySelector("img")?.complete`, "the read view");

await until(`document.fonts.status === "loaded"`, "the fonts");
const report = await evaluate(`(() => {
  const readImage = ${read}.querySelector("img");
  const editorImage = ${editorPanel}.querySelector(".wiki-image-block img");
  const katexFonts = [...document.fonts].filter((f) => f.family.includes("KaTeX"));
  return {
    formula: !!${read}.querySelector(".wiki-math .katex-display"),
    code: ${read}.querySelectorAll("pre code.hljs.language-python .hljs-keyword").length,
    image: { src: readImage.src, width: readImage.naturalWidth },
    editorImage: editorImage ? { src: editorImage.src, width: editorImage.naturalWidth } : null,
    katexFontsLoaded: katexFonts.filter((f) => f.status === "loaded").length,
    katexFontsFailed: katexFonts.filter((f) => f.status === "error").length,
    stylesheets: [...document.styleSheets].map((s) => s.href).filter(Boolean),
    violations: window.__violations,
  };
})()`);
console.log(JSON.stringify(report, null, 2));
ws.close();

const problems = [];
if (!report.formula) problems.push("no display formula in the read view");
if (report.code === 0) problems.push("the code was not highlighted");
// Images of the open page come as data URLs; any other local file through the asset scheme.
const fromApp = (src) => src.startsWith("data:image/png;base64,") || src.startsWith("asset://localhost/");
if (!fromApp(report.image.src) || report.image.width !== 40) problems.push("the read view's image did not load");
if (!report.editorImage || report.editorImage.width !== 40) problems.push("the editor's image did not load");
if (report.katexFontsLoaded === 0 || report.katexFontsFailed > 0) problems.push("KaTeX's fonts did not load");
if (!report.stylesheets.every((href) => href.startsWith("app://localhost/"))) problems.push("a stylesheet came from elsewhere");
if (report.violations.length > 0) problems.push("the content policy refused something");
if (problems.length > 0) fail(problems.join("; "));
process.exit(0);
