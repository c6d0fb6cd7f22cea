// An endpoints file for the harness in a folder of its own: the crypto
// sources point at a closed loopback port, so no price reaches the program
// but the ones a test sets; other hosts as the test gives them. And the
// files a run leaves in a data folder, for tests that look for secrets.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CLOSED = "127.0.0.1:9";

export interface EndpointsFile {
  path: string;
  remove(): void;
}

export function endpointsFile(hosts: Record<string, unknown> = {}): EndpointsFile {
  const dir = mkdtempSync(join(tmpdir(), "tickwell-endpoints-"));
  const path = join(dir, "endpoints.json");
  writeFileSync(path, JSON.stringify({ coinbaseRest: `http://${CLOSED}`, coinbaseWs: `ws://${CLOSED}`, binanceWs: `ws://${CLOSED}`, binanceRest: `http://${CLOSED}`, upbitRest: `http://${CLOSED}`, ...hosts }));
  return { path, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Every file under a folder, with its text.
export function filesUnder(dir: string): { path: string; text: string }[] {
  const out: { path: string; text: string }[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...filesUnder(path));
    else out.push({ path, text: readFileSync(path, "latin1") });
  }
  return out;
}
