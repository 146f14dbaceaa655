// Starts `diduraziv serve` on a free port and reads back the URL it prints.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { STARTED_WITHIN_MS } from "./time";

export const binaryPath = process.env.DIDURAZIV_BIN
  ? path.resolve(process.env.DIDURAZIV_BIN)
  : fileURLToPath(new URL("../../build/desktop/diduraziv", import.meta.url));

const URL_LINE = /http:\/\/127\.0\.0\.1:\d+\/\?token=[^\s"']+/;

export interface Server {
  url: string;
  stop(): Promise<void>;
}

/**
 * Resolves with the server once it printed its URL; rejects with a text
 * otherwise. `env` adds to the test's own environment (a settings folder).
 */
export function startServe(root: string, env: Record<string, string> = {}): Promise<Server> {
  const child = spawn(binaryPath, ["serve", "--port", "0", "--root", root], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...env },
  });
  let output = "";
  return new Promise((resolve, reject) => {
    const settle = () => {
      clearTimeout(timer);
      child.stdout!.off("data", read);
      child.stderr!.off("data", read);
      child.off("error", failed);
      child.off("exit", exited);
      // Keep draining, so that a chatty server never blocks on a full pipe.
      child.stdout!.resume();
      child.stderr!.resume();
    };
    const giveUp = (why: string) => {
      settle();
      child.kill("SIGKILL");
      reject(`${why}; it printed: ${output.trim() || "(nothing)"}`);
    };
    const read = (chunk: Buffer) => {
      output += chunk.toString("utf8");
      const found = URL_LINE.exec(output);
      if (found) {
        settle();
        resolve({ url: found[0], stop: () => stop(child) });
      }
    };
    const failed = (error: Error) => giveUp(`serve did not start: ${error.message}`);
    const exited = (code: number | null, signal: string | null) =>
      giveUp(`serve exited (${code ?? signal}) before printing a URL`);
    const timer = setTimeout(
      () => giveUp(`serve printed no URL within ${STARTED_WITHIN_MS / 1000} s`),
      STARTED_WITHIN_MS,
    );
    child.stdout!.on("data", read);
    child.stderr!.on("data", read);
    child.on("error", failed);
    child.on("exit", exited);
  });
}

function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const kill = setTimeout(() => child.kill("SIGKILL"), STARTED_WITHIN_MS);
    child.once("exit", () => {
      clearTimeout(kill);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

/** The file dialog stand-in of `serve` answers the next "open" with `answer`. */
export async function queueDialogAnswer(page: Page, answer: unknown): Promise<void> {
  await page.evaluate(async (answer) => {
    const token = new URLSearchParams(window.location.search).get("token")!;
    await fetch("/ipc/" + encodeURIComponent("plugin:stand-in|queue_open"), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Diduraziv-Token": token },
      body: JSON.stringify({ answer }),
    });
  }, answer);
}

/** Runs one command with `diduraziv call` on the wiki at `root` and gives
 * its JSON result as printed; throws with its message when it fails. */
export function callWiki(root: string, command: string, args: object = {}): string {
  return execFileSync(binaryPath, ["call", "--root", root, command, JSON.stringify(args)], {
    encoding: "utf8",
    timeout: STARTED_WITHIN_MS,
    stdio: ["ignore", "pipe", "pipe"],
  });
}
