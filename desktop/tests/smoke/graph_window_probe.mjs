// Waits in the application's window for one state of the Graph tab flow and
// prints what it found: "drawn" waits for the drawing and prints its node ids
// and edge count; "opened PAGE" waits until the editor view shows PAGE.
import { connectInspector } from "./inspector.mjs";

const [port, what, pageId = ""] = process.argv.slice(2);
const { evaluate, until, close } = await connectInspector(port, 45_000);
if (what === "drawn") {
  await until(`document.querySelectorAll('[data-testid="wiki-graph-node"]').length > 0`, "the graph drawing");
  console.log(
    await evaluate(`(() => {
      const ids = [...document.querySelectorAll('[data-testid="wiki-graph-node"]')].map((n) => n.getAttribute("data-node-id")).sort();
      return ids.join(" ") + " / " + document.querySelectorAll('[data-testid="wiki-graph-edge"]').length + " edges";
    })()`),
  );
} else {
  const page = JSON.stringify(pageId);
  await until(
    `document.querySelector('[data-testid="wiki-editor-page-id"]')?.textContent === ${page} &&
     !document.querySelector('[data-testid="wiki-graph-panel"]') &&
     !document.querySelector('[data-testid="wiki-editor-panel"]').hidden &&
     !!document.querySelector('[data-testid="wiki-formatted-editor-panel"] .bn-editor')`,
    `the editor with ${pageId}`,
  );
  console.log(`editor shows ${pageId}`);
}
close();
