// A page of the application's window through WebKit's remote inspector
// (WEBKIT_INSPECTOR_HTTP_SERVER): evaluate script in it and wait for
// conditions, all within one deadline.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function fail(why) {
  console.error(why);
  process.exit(1);
}

export async function connectInspector(port, deadlineMs = 60_000) {
  const started = Date.now();
  let ws;
  while (!ws && Date.now() - started < deadlineMs) {
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      const socket = /socket\/\d+\/\d+\/WebPage/.exec(listing);
      if (socket && listing.includes("app://localhost/")) ws = new WebSocket(`ws://127.0.0.1:${port}/${socket[0]}`);
    } catch {
      // The window is not up yet.
    }
    if (!ws) await sleep(250);
  }
  if (!ws) fail("the window's page never became inspectable");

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

  const evaluate = (expression) => {
    const id = nextId++;
    const message = { id, method: "Runtime.evaluate", params: { expression, returnByValue: true } };
    ws.send(
      JSON.stringify({ id, method: "Target.sendMessageToTarget", params: { targetId: target, message: JSON.stringify(message) } }),
    );
    return new Promise((resolve) => waiting.set(id, (reply) => resolve(reply.result?.result?.value)));
  };
  // Whether `expression` comes to hold within the deadline from `since`:
  // the connection's start unless a caller that asks many questions gives
  // its own.
  const holds = async (expression, since = started) => {
    while (Date.now() - since < deadlineMs) {
      if (await evaluate(expression)) return true;
      await sleep(250);
    }
    return false;
  };
  const until = async (expression, what) => {
    if (!(await holds(expression))) fail(`timed out waiting for ${what}`);
  };
  return { evaluate, holds, until, close: () => ws.close() };
}
