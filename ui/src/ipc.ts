// The one road from page script to the back end's commands.
//
// Two transports carry the same calls: in the desktop window, the `ipc://`
// scheme; in a browser against `diduraziv serve`, the loopback HTTP channel,
// which wants the per-run token that came in the page's URL. Both mark a reply
// the same way, and `decodeReply` is the only code that knows how.

export type CommandArgs = Record<string, unknown>;

export type Invoke = <T>(command: string, args?: CommandArgs) => Promise<T>;

export type Fetch = (url: string, init: RequestInit) => Promise<Response>;

/** Where the page was loaded from: all that the choice of transport needs. */
export interface PageAddress {
  protocol: string;
  search: string;
}

export interface CommandRequest {
  url: string;
  init: RequestInit;
}

export const TOKEN_HEADER = "X-Diduraziv-Token";

export function commandRequest(
  page: PageAddress,
  command: string,
  args: CommandArgs,
): CommandRequest {
  const body = JSON.stringify(args);
  // Built-in names carry ":" and "|", which must not be read as URL syntax.
  const name = encodeURIComponent(command);
  if (page.protocol === "http:" || page.protocol === "https:") {
    const headers = httpHeaders(page, "application/json");
    return { url: "/ipc/" + name, init: { method: "POST", headers, body } };
  }
  return { url: "ipc://localhost/" + name, init: { method: "POST", body } };
}

function httpHeaders(page: PageAddress, contentType: string): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": contentType };
  const token = new URLSearchParams(page.search).get("token");
  if (token !== null) headers[TOKEN_HEADER] = token;
  return headers;
}

/** A command of `diduraziv serve` whose body is a file's bytes, its other arguments in the query. */
export function bytesRequest(
  page: PageAddress,
  command: string,
  bytes: Blob,
  query: Record<string, string>,
): CommandRequest {
  const url = "/ipc/" + encodeURIComponent(command) + "?" + new URLSearchParams(query).toString();
  const headers = httpHeaders(page, "application/octet-stream");
  return { url, init: { method: "POST", headers, body: bytes } };
}

/**
 * Status 200 carries the result as JSON; any other status carries the
 * command's message text as a JSON string. Rejects with a text, never an
 * Error, so callers show the back end's message unchanged.
 */
export async function decodeReply<T>(response: Response): Promise<T> {
  const body = await response.text();
  if (response.status === 200) {
    try {
      return JSON.parse(body) as T;
    } catch {
      throw `unreadable reply: ${body}`;
    }
  }
  throw errorText(body, response.status);
}

function errorText(body: string, status: number): string {
  try {
    const value: unknown = JSON.parse(body);
    if (typeof value === "string") return value;
  } catch {
    // Not JSON: a proxy or the server itself answered; show what it said.
  }
  return body !== "" ? body : `HTTP status ${status}`;
}

async function send<T>(fetchReply: Fetch, { url, init }: CommandRequest): Promise<T> {
  let response: Response;
  try {
    response = await fetchReply(url, init);
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  return decodeReply<T>(response);
}

export function createInvoke(page: PageAddress, fetchReply: Fetch): Invoke {
  return <T>(command: string, args: CommandArgs = {}): Promise<T> =>
    send<T>(fetchReply, commandRequest(page, command, args));
}

// Captured once at start-up: the token stays valid even if the app later
// rewrites its own URL.
const loadedFrom: PageAddress = {
  protocol: window.location.protocol,
  search: window.location.search,
};

export const invoke: Invoke = createInvoke(loadedFrom, (url, init) => fetch(url, init));

export type SendBytes = <T>(command: string, bytes: Blob, query: Record<string, string>) => Promise<T>;

export const sendBytes: SendBytes = <T>(command: string, bytes: Blob, query: Record<string, string>) =>
  send<T>((url, init) => fetch(url, init), bytesRequest(loadedFrom, command, bytes, query));
