// Local image files reach the webview through the window's asset scheme;
// a browser against `serve` has no such scheme, so there the path stays.
import { assetUrl } from "../shell";

export function localMediaUrl(path: string): string {
  const inWindow = window.location.protocol === "app:";
  return inWindow && path.startsWith("/") ? assetUrl(path) : path;
}
