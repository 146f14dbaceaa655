// Local image files reach the webview through the window's asset scheme;
// elsewhere (a browser against `serve`) the path is left as it is.

interface ShellApi {
  convertFileSrc?: (path: string) => string;
}

export function localMediaUrl(path: string): string {
  if (!path.startsWith("/")) return path;
  const shell = (window as unknown as { __DIDURAZIV__?: ShellApi }).__DIDURAZIV__;
  return shell?.convertFileSrc ? shell.convertFileSrc(path) : path;
}
