// The worker that converts pages (see convertPage.ts).
import "./workerWindow";
import { convertOnThisThread } from "./convertOnThisThread";
import type { ConvertRequest } from "./convertOnThisThread";

self.onmessage = (event: MessageEvent<{ id: number; request: ConvertRequest }>) => {
  const { id, request } = event.data;
  try {
    self.postMessage({ id, page: convertOnThisThread(request) });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
