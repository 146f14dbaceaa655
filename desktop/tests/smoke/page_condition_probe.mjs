// Waits until a script expression holds in the application's window page,
// then prints what a second expression gives (nothing when none is given).
import { connectInspector } from "./inspector.mjs";

const [port, condition, what, report = ""] = process.argv.slice(2);
const { evaluate, until, close } = await connectInspector(port, 45_000);
await until(condition, what);
if (report !== "") console.log(await evaluate(report));
close();
