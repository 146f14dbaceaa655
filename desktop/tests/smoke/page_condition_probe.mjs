// Answers a window flow's questions about the application's window page over
// one inspector connection, so that each question costs no process start
// and no new connection. Each line on standard input is a question: the
// condition, what it means and a report expression, each base64 ("-" for
// none). It waits until the condition holds, then writes "ok", followed by
// a space and the report's value on one line when one was asked for; or,
// when the condition never holds, "timed out waiting for" what it means.
import { createInterface } from "node:readline";
import { connectInspector } from "./inspector.mjs";

const DEADLINE_MS = 45_000;
const [port] = process.argv.slice(2);
const { evaluate, holds, close } = await connectInspector(port, DEADLINE_MS);
const decode = (part) => (part === "-" ? "" : Buffer.from(part, "base64").toString("utf8"));
for await (const line of createInterface({ input: process.stdin })) {
  const [condition, what, report] = line.trim().split(" ").map(decode);
  if (!(await holds(condition, Date.now()))) {
    console.log(`timed out waiting for ${what}`);
  } else if (report === "") {
    console.log("ok");
  } else {
    console.log(`ok ${String(await evaluate(report)).replace(/\n/g, " ")}`);
  }
}
close();
