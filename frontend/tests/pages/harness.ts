// Starts tickwell-harness and a headless Chromium for the page tests.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext } from "playwright-core";

const repo = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../..");

// The harness from the release build tree, or the one TICKWELL_HARNESS names.
export function harnessPath(): string {
  const path = process.env.TICKWELL_HARNESS ?? join(repo, "build/tools/tickwell-harness");
  if (!existsSync(path))
    throw new Error(`${path} is missing: build it first (scripts/build.sh release tickwell-harness)`);
  return path;
}

export interface Harness {
  url: string;
  port: number;
  data: string;
  proc: ChildProcess;
  stderr(): string;
  // Ends the harness with SIGTERM; resolves with its exit code (null when killed).
  stop(): Promise<number | null>;
}

// prepare, when given, may put files into the data folder before the program starts.
export async function startHarness(extra: string[] = [], prepare?: (data: string) => void): Promise<Harness> {
  const root = mkdtempSync(join(tmpdir(), "tickwell-pages-"));
  const data = join(root, "data");
  if (prepare) {
    mkdirSync(data, { recursive: true });
    prepare(data);
  }
  const proc = spawn(harnessPath(), ["--data", data, "--port", "0", ...extra], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let err = "";
  proc.stderr!.on("data", (b: Buffer) => (err += b.toString()));
  const exited = new Promise<number | null>((res) => proc.on("exit", (code) => res(code)));

  const url = await new Promise<string>((res, rej) => {
    let out = "";
    const timer = setTimeout(() => rej(new Error(`the harness did not say where it listens; stderr: ${err}`)), 15000);
    proc.stdout!.on("data", (b: Buffer) => {
      out += b.toString();
      const first = out.split("\n")[0];
      if (!out.includes("\n")) return;
      clearTimeout(timer);
      const m = /^listening on (http:\/\/127\.0\.0\.1:(\d+))$/.exec(first);
      if (m) res(m[1]);
      else rej(new Error(`unexpected first line: ${first}`));
    });
    proc.on("exit", (code) => rej(new Error(`the harness ended (${code}): ${err}`)));
  });

  return {
    url,
    port: Number(new URL(url).port),
    data,
    proc,
    stderr: () => err,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill("SIGTERM");
      const code = await exited;
      rmSync(root, { recursive: true, force: true });
      return code;
    },
  };
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

// Debian's Chromium, never a downloaded one, with a fresh profile.
export async function startBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "tickwell-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
