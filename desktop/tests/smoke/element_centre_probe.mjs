// Prints "x y", the centre of the first element matching a CSS selector in
// the window's page (viewport pixels, which are window pixels in the
// frameless window), once it is there. Optional text: the element's text.
import { connectInspector } from "./inspector.mjs";

const [port, selector, text = ""] = process.argv.slice(2);
const { evaluate, until, close } = await connectInspector(port, 45_000);
const find = `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}))`;
await until(`!!(${find})`, selector);
const centre = await evaluate(`(() => { const r = (${find}).getBoundingClientRect(); return Math.round(r.x + r.width / 2) + " " + Math.round(r.y + r.height / 2); })()`);
console.log(centre);
close();
