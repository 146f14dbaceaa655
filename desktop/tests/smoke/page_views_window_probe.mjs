// Drives the application's window through WebKit's remote inspector: opens a
// page from the workspace's page tree and reports what its two views show. Exit 0
// when the formula, the highlighted code and the local image rendered, with
// KaTeX's fonts loaded and no content-policy violation.
import { connectInspector, fail } from "./inspector.mjs";

const [port, pageId] = process.argv.slice(2);
const { evaluate, until, close } = await connectInspector(port);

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
close();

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
