#!/usr/bin/env node
// Page benchmark: the card's chart in headless Chromium against the harness.
// The renderer main thread's task time (thread ticks, over the DevTools
// protocol) from a live quote until two frames later, with the chart drawn
// (a day of 5-minute history, 288 points, or a year, 365) against the same
// quote on a card with no history (its figures only), in the same run; and
// the time to open the card on a symbol with history.
//
//   node bench/pages_card_chart.mjs [--runs 60] [--harness PATH]
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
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
const RUNS = Number(opt("--runs", "60"));
const harnessPath = opt("--harness", process.env.TICKWELL_HARNESS ?? join(repo, "build/tools/tickwell-harness"));

// A history file as the program keeps it, for c:BTC.
const FIVE_MIN = 300_000;
const DAY = 86_400_000;
const now = Date.now();
const day = Array.from({ length: 288 }, (_, i) => {
  const c = 60000 + 500 * Math.sin(i / 20) + i;
  return [Math.floor(now / FIVE_MIN) * FIVE_MIN - (287 - i) * FIVE_MIN, c, c + 5, c - 5, c, 1];
});
const year = Array.from({ length: 365 }, (_, i) => {
  const c = 40000 + 20000 * Math.sin(i / 50) + 50 * i;
  return [Math.floor(now / DAY) * DAY - (364 - i) * DAY, c, c + 300, c - 300, c, 100];
});
const root = mkdtempSync(join(tmpdir(), "tickwell-bench-chart-"));
const data = join(root, "data");
mkdirSync(join(data, "history"), { recursive: true });
writeFileSync(join(data, "history", `${Buffer.from("c:BTC").toString("hex")}.json`), JSON.stringify({ key: "c:BTC", liveOnly: false, lastTick: 0, day, year }));
const endpoints = join(root, "endpoints.json");
const closed = "127.0.0.1:9";
writeFileSync(endpoints, JSON.stringify({ coinbaseRest: `http://${closed}`, coinbaseWs: `ws://${closed}`, binanceWs: `ws://${closed}`, binanceRest: `http://${closed}`, yahoo: `http://${closed}` }));

const proc = spawn(harnessPath, ["--data", data, "--port", "0", "--endpoints", endpoints], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((res, rej) => {
  let out = "";
  proc.stdout.on("data", (b) => {
    out += b;
    const m = /^listening on (http:\/\/127\.0\.0\.1:\d+)\n/.exec(out);
    if (m) res(m[1]);
  });
  proc.on("exit", (code) => rej(new Error(`harness ended (${code})`)));
});

const profile = mkdtempSync(join(tmpdir(), "tickwell-bench-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  viewport: { width: 300, height: 420 },
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const r = (v) => Number(v.toFixed(3));
  return { runs: s.length, medianMs: r(at(0.5)), p95Ms: r(at(0.95)), maxMs: r(s[s.length - 1]) };
};

try {
  const page = await context.newPage();
  await page.goto(`${url}/card.html?window=card`);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const taskMs = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
  const twoFrames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
  const emit = (event, value) =>
    page.evaluate(([e, v]) => window.tickwellBridge.call("harness.emit", e, v, "card"), [event, value]);
  const open = async (sym, points) => {
    await emit("card", sym);
    await page.waitForFunction(([s, n]) => document.querySelector(".head .sym")?.textContent === s && document.querySelector(".chart")?.dataset.points === String(n), [sym, points]);
  };
  // One live quote straight into the page, as the bridge delivers "quotes".
  const tick = (sym, price) =>
    page.evaluate(([s, p]) => {
      window.tickwellCard.render({ line: 1, kind: "crypto", sym: s, price: p, open: 60000, high: 61000, low: 59000, vol: 10, chg: ((p - 60000) / 600), ex: "Coinbase", ccy: "USD", ts: Date.now() });
      window.tickwellCard.chart.quote({ line: 1, kind: "crypto", sym: s, price: p, open: 60000, ts: Date.now() });
    }, [sym, price]);
  const measure = async (sym) => {
    const out = [];
    for (let i = 0; i < RUNS; i++) {
      await twoFrames();
      const before = await taskMs();
      await tick(sym, 60000 + ((i * 37) % 400) - 200);
      await twoFrames();
      out.push((await taskMs()) - before);
    }
    return out;
  };

  // The baseline: a card with no history, its figures only.
  await open("ZZZ", 0);
  const figures = stats(await measure("ZZZ"));
  // Opening on a symbol with a day of history: the History call and the first drawing.
  const opens = [];
  for (let i = 0; i < 10; i++) {
    await open("ZZZ", 0);
    await twoFrames();
    const before = await taskMs();
    await open("BTC", 288);
    await twoFrames();
    opens.push((await taskMs()) - before);
  }
  const dayChart = stats(await measure("BTC"));
  await page.click("button.span[data-span='1y']");
  await page.waitForFunction(() => document.querySelector(".chart")?.dataset.points === "365");
  const yearChart = stats(await measure("BTC"));
  const ratio = (a, b) => Number((a.medianMs / b.medianMs).toFixed(2));
  console.log(JSON.stringify({
    liveQuote: { figuresOnly: figures, withDayChart: dayChart, withYearChart: yearChart, dayVsFigures: ratio(dayChart, figures), yearVsFigures: ratio(yearChart, figures) },
    openWithDayChart: stats(opens),
  }, null, 2));
} finally {
  await context.close();
  proc.kill("SIGTERM");
  rmSync(root, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
