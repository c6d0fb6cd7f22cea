#!/usr/bin/env node
// Page benchmark: the CPU that three scrolling bar lines cost in Chromium,
// and the page's own main-thread work per frame.
//
//   node bench/pages_scroll.mjs [--seconds 30] [--harness PATH] [--motion scroll|still] [--quotes]
//
// Starts the harness (the real back end on the fake platform), publishes
// three crypto decks, opens the bar page at 1920 px in headless Chromium and
// then, for the given seconds, samples the CPU time of Chromium's whole
// process tree (browser, renderer, GPU/viz, utility) from /proc and the
// renderer's own counters (script, layout, style) over the DevTools
// protocol. --quotes sends a "quotes" event of ten changed prices every
// 250 ms, as the quote pump does; --motion still is the baseline without
// motion.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(repo, "frontend/package.json"));
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
const opt = (name, def) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : def;
};
const seconds = Number(opt("--seconds", "30"));
const harnessPath = opt("--harness", process.env.TICKWELL_HARNESS ?? join(repo, "build/tools/tickwell-harness"));
const motion = opt("--motion", "scroll");
const withQuotes = args.includes("--quotes");

const TICKS = 100; // USER_HZ on Linux
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// utime + stime, in seconds, of a process and all its descendants.
function treeCpu(root) {
  const parent = new Map();
  const cpu = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / TICKS);
    } catch {
      /* gone meanwhile */
    }
  }
  let total = 0;
  const count = { n: 0 };
  for (const [pid, c] of cpu) {
    let p = pid;
    while (p && p !== root && parent.has(p)) p = parent.get(p);
    if (p === root) {
      total += c;
      count.n++;
    }
  }
  return { total, processes: count.n };
}

function findBrowserPid(profile) {
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const cmd = readFileSync(`/proc/${name}/cmdline`, "utf8");
      if (cmd.includes(profile) && !cmd.includes("--type=")) return Number(name);
    } catch {
      /* gone */
    }
  }
  return 0;
}

async function startHarness() {
  const root = mkdtempSync(join(tmpdir(), "tickwell-bench-"));
  const proc = spawn(harnessPath, ["--data", join(root, "data"), "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((res, rej) => {
    let out = "";
    proc.stdout.on("data", (b) => {
      out += b;
      const m = /^listening on (http:\/\/127\.0\.0\.1:\d+)\n/.exec(out);
      if (m) res(m[1]);
    });
    proc.on("exit", (code) => rej(new Error(`harness ended (${code})`)));
  });
  return {
    url,
    async stop() {
      proc.kill("SIGTERM");
      await new Promise((r) => proc.on("exit", r));
      rmSync(root, { recursive: true, force: true });
    },
  };
}

const deck = (line, name, syms) => ({ line, name, mk: "CR", syms, parts: [], names: {}, alerts: [], both: false });
const DECKS = [
  deck(1, "Majors", ["BTC", "ETH", "SOL", "XRP", "BNB", "DOGE", "ADA", "LINK", "AVAX", "DOT"]),
  deck(2, "Second", ["ETH", "AVAX", "DOT", "LINK", "SOL", "XRP"]),
  deck(3, "Third", ["DOGE", "ADA", "SOL", "BTC", "BNB"]),
];

const harness = await startHarness();
const profile = mkdtempSync(join(tmpdir(), "tickwell-bench-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  viewport: { width: 1920, height: 90 },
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
try {
  const page = await context.newPage();
  await page.goto(`${harness.url}/?window=bar`);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  // A second page drives the back end, so that the bar page's counters hold
  // only the bar's own work.
  const driver = await context.newPage();
  await driver.goto(`${harness.url}/settings.html?window=settings`);
  await driver.waitForFunction(() => document.body.dataset.state === "ready");
  const call = (name, ...a) => driver.evaluate(([n, x]) => window.tickwellBridge.call(n, ...x), [name, a]);
  await page.bringToFront();
  await call("StudioPublish", DECKS);
  for (const line of [1, 2, 3]) await call("Set", line, "motion", motion);
  await page.waitForFunction(() => document.querySelectorAll(".line").length === 3);
  await sleep(3000);

  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const metrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));

  let pump = null;
  if (withQuotes) {
    let tick = 0;
    pump = setInterval(() => {
      tick++;
      const batch = DECKS.flatMap((d, i) =>
        d.syms.slice(0, 4).map((sym) => ({
          line: i + 1, kind: "crypto", sym, price: 100 + ((tick * 7 + sym.length) % 13), open: 100, chg: 1.5, ccy: "USD", ts: Date.now(),
        })),
      ).slice(0, 10);
      void call("harness.emit", "quotes", batch);
    }, 250);
  }

  const browserPid = findBrowserPid(profile);
  const m0 = await metrics();
  const c0 = treeCpu(browserPid);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const c1 = treeCpu(browserPid);
  const m1 = await metrics();
  const wall = (performance.now() - t0) / 1000;
  if (pump) clearInterval(pump);

  const d = (k) => (m1[k] ?? 0) - (m0[k] ?? 0);
  const frames = wall * 60;
  const result = {
    browser: "chromium (headless, --disable-gpu)",
    motion,
    quotes: withQuotes,
    seconds: Number(wall.toFixed(1)),
    processes: c1.processes,
    cpuPercentOfOneCore: Number((((c1.total - c0.total) / wall) * 100).toFixed(2)),
    page: {
      taskMsPerSecond: Number(((d("TaskDuration") * 1000) / wall).toFixed(3)),
      scriptMsPerSecond: Number(((d("ScriptDuration") * 1000) / wall).toFixed(3)),
      taskMsPer60HzFrame: Number(((d("TaskDuration") * 1000) / frames).toFixed(4)),
      layouts: d("LayoutCount"),
      styleRecalcs: d("RecalcStyleCount"),
      layoutMs: Number((d("LayoutDuration") * 1000).toFixed(2)),
      styleMs: Number((d("RecalcStyleDuration") * 1000).toFixed(2)),
    },
  };
  console.log(JSON.stringify(result, null, 2));
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  await harness.stop();
}
