// A page's Markdown turned into editor blocks, with the Markdown those blocks
// give back, off the page's thread where a worker
// can be had (a page of a thousand blocks takes the parser long enough to
// stall typing and painting), else here. Either way the same reading.
import type { ConvertedPage, ConvertRequest } from "./convertOnThisThread";
import { loadPageModules } from "./pageModules";

export type { ConvertedPage, ConvertRequest };

type WorkerAnswer = { id: number; page?: ConvertedPage; error?: string };

let worker: Worker | null = null;
let workerFailed = false;
let nextId = 0;
const waiting = new Map<number, { resolve: (page: ConvertedPage) => void; reject: (error: unknown) => void }>();

function startWorker(): Worker | null {
  if (worker !== null || workerFailed || typeof Worker === "undefined") return worker;
  try {
    worker = new Worker(new URL("./convertWorker.ts", import.meta.url), { type: "module" });
  } catch {
    workerFailed = true;
    return null;
  }
  worker.onmessage = (event: MessageEvent<WorkerAnswer>) => {
    const entry = waiting.get(event.data.id);
    waiting.delete(event.data.id);
    if (event.data.page) entry?.resolve(event.data.page);
    else entry?.reject(event.data.error);
  };
  // A worker that cannot start (or dies) is given up; its pending pages are converted here.
  worker.onerror = () => {
    workerFailed = true;
    worker?.terminate();
    worker = null;
    for (const entry of waiting.values()) entry.reject("no worker");
    waiting.clear();
  };
  return worker;
}

async function convertHere(request: ConvertRequest): Promise<ConvertedPage> {
  const { convert } = await loadPageModules();
  return convert.convertOnThisThread(request);
}

export async function convertPage(request: ConvertRequest): Promise<ConvertedPage> {
  const target = startWorker();
  if (target === null) return convertHere(request);
  const id = nextId++;
  const answer = new Promise<ConvertedPage>((resolve, reject) => waiting.set(id, { resolve, reject }));
  target.postMessage({ id, request });
  try {
    return await answer;
  } catch (error) {
    if (workerFailed) return convertHere(request);
    throw error;
  }
}
