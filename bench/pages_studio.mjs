#!/usr/bin/env node
// Page benchmark: the studio's own main-thread work for a keystroke in the
// search box and for a live refresh of the market rows, with 2,000 market
// rows and 30 components, in headless Chromium.
//
//   node bench/pages_studio.mjs [--rows 2000] [--runs 40] [--harness PATH]
//
// A loopback stand-in for Coinbase's REST paths serves the rows to the
// harness (the real back end on the fake platform); the studio starts from a
// document of 30 components and 6 decks, three of them on the ticker. Page
// work is the renderer main thread's task time (thread ticks, over the
// DevTools protocol) from the input until two frames later, so it holds the
// event, the render, style, layout and paint of that update.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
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
const ROWS = Number(opt("--rows", "2000"));
const RUNS = Number(opt("--runs", "40"));
const harnessPath = opt("--harness", process.env.TICKWELL_HARNESS ?? join(repo, "build/tools/tickwell-harness"));
const BUDGET_MS = 16;

// ---- 2,000 coins on Coinbase against the dollar ---------------------------------
const coins = Array.from({ length: ROWS }, (_, i) => {
  const base = i < 8 ? ["BTC", "ETH", "SOL", "XRP", "DOGE", "ADA", "LINK", "AVAX"][i] : `C${String(i).padStart(4, "0")}`;
  const last = 1 + ((i * 7919) % 5000) / 10;
  return { base, name: `Coin ${base}`, last, open: last * (1 - (((i * 31) % 200) - 100) / 1000), volume: 1000 + ((i * 104729) % 1000000) };
});
const market = createServer((req, res) => {
  const path = (req.url ?? "").split("?")[0];
  let body = null;
  if (path === "/products") body = coins.map((c) => ({ id: `${c.base}-USD`, base_currency: c.base, quote_currency: "USD", trading_disabled: false }));
  else if (path === "/products/stats")
    body = Object.fromEntries(coins.map((c) => [`${c.base}-USD`, { stats_24hour: { open: String(c.open), last: String(c.last), volume: String(c.volume) } }]));
  else if (path === "/currencies") body = coins.map((c) => ({ id: c.base, name: c.name }));
  if (body === null) return res.writeHead(404).end();
  res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(body));
});
await new Promise((r) => market.listen(0, "127.0.0.1", r));
const marketUrl = `http://127.0.0.1:${market.address().port}`;

// ---- a studio document: 30 components, 6 decks ------------------------------------
function studioDocument() {
  const comps = [];
  let n = 0;
  const add = (c) => comps.push({ id: `c${++n}`, skip: [], ...c });
  const cr = { mk: "CR", set: "USD", ex: "Coinbase", cat: "All" };
  const bys = ["amt", "chg", "los"];
  for (let i = 0; i < 10; i++) add({ ...cr, k: "lead", nm: `Leaders ${i + 1}`, by: bys[i % 3], n: 10 + i * 4, stable: "Leave out" });
  for (let i = 0; i < 8; i++)
    add({ ...cr, k: "rule", nm: `Rule ${i + 1}`, by: bys[i % 3], n: 20 + i * 3, stable: "Leave out", conds: [{ m: "chg", op: i % 2 ? "≤" : "≥", v: i % 2 ? -1 : 1 }, { m: "amt", op: "≥", v: 0.5 }] });
  for (let i = 0; i < 4; i++) add({ ...cr, k: "pick", nm: `Picks ${i + 1}`, list: coins.slice(i * 12, i * 12 + 12).map((c) => c.base) });
  for (let i = 0; i < 2; i++) add({ ...cr, k: "hold", nm: `Holdings ${i + 1}`, sel: ["BTC", "ETH", "SOL"] });
  const eq = { mk: "EQ", reg: "Americas", cty: "United States", ex: "All", sec: "All", ind: "All", at: "Stocks" };
  for (let i = 0; i < 3; i++) add({ ...eq, k: "pick", nm: `Stocks ${i + 1}`, list: ["AAPL", "MSFT", "NVDA", "AMZN", "META"] });
  add({ ...eq, k: "lead", nm: "Stock leaders", by: "cap", n: 10 });
  add({ mk: "NW", k: "feed", nm: "Central banks", lang: "English", cty: "All", topic: "Markets & economy", kw: "", list: ["Federal Reserve", "European Central Bank"] });
  add({ mk: "IX", k: "ix_idx", nm: "Indexes", reg: "All", cty: "All", list: ["S&P 500", "KOSPI", "DAX"] });
  const decks = [];
  for (let d = 0; d < 6; d++)
    decks.push({ id: `d${d + 1}`, mk: "CR", nm: `Deck ${d + 1}`, comps: [0, 1, 2, 3, 4].map((k) => `c${1 + ((d * 4 + k) % 24)}`), alerts: [{ who: "*", c: "chg", v: 5, grade: 2, freq: "Once per 15 min", ch: "Toast + sound", exp: "Never", until: "", made: 1, id: `a${d}`, off: false }], xsame: d % 2 ? "Show both" : "Merge" });
  return {
    comps,
    decks,
    tickers: [{ lines: ["d1", "d2", "d3"], pos: "Top", set: {} }],
    hold: { EQ: [], CR: ["BTC", "ETH", "SOL"] },
    sel: { EQ: "c23", CR: "c11", IX: "c30", NW: "c29" },
    deck: { EQ: null, CR: "d1", IX: null, NW: null },
    mk: "CR",
    conn: { brokers: [], cr: ["Coinbase"], news: [], ixs: [], ai: [] },
    xreq: [],
    myFeeds: [],
  };
}

const root = mkdtempSync(join(tmpdir(), "tickwell-bench-studio-"));
const data = join(root, "data");
mkdirSync(data);
writeFileSync(join(data, "studio.json"), JSON.stringify(studioDocument()));
const endpoints = join(root, "endpoints.json");
writeFileSync(endpoints, JSON.stringify({ coinbaseRest: marketUrl, coinbaseWs: marketUrl.replace("http", "ws"), binanceWs: marketUrl.replace("http", "ws") }));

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
  viewport: { width: 1600, height: 940 },
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const r = (v) => Number(v.toFixed(2));
  return { runs: s.length, medianMs: r(at(0.5)), p95Ms: r(at(0.95)), maxMs: r(s[s.length - 1]), underBudget: s.every((v) => v < BUDGET_MS) };
};

try {
  const page = await context.newPage();
  await page.goto(`${url}/studio.html?window=studio`);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  // The live rows reach the page through StudioMarket.
  await page.waitForFunction((n) => window.tickwellStudio.state.cat.coins.length >= n, ROWS, { timeout: 90000, polling: 500 });
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const taskMs = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
  // With --detail, where the time of each measurement goes.
  const detail = args.includes("--detail");
  const parts = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.filter((m) => /Duration$|Count$/.test(m.name)).map((m) => [m.name, m.value * 1000]));
  const breakdown = { idle: {}, refresh: {}, keys: {} };
  const addParts = (into, a, b) => { for (const k of Object.keys(b)) into[k] = (into[k] ?? 0) + (b[k] - (a[k] ?? 0)); };
  const twoFrames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
  // The poll would change the catalogue under the measurement: stop it.
  await page.evaluate(() => window.tickwellStudio.stop());

  // Variants of the rows, made before measuring: every price moves.
  await page.evaluate(async (runs) => {
    const rows = await window.tickwellBridge.call("StudioMarket");
    window.benchRows = Array.from({ length: runs + 5 }, (_, k) => rows.map((r, i) => ({ ...r, px: r.px * (1 + (((i + k) % 7) - 3) / 1000), chg: r.chg + (((i * k) % 5) - 2) / 10 })));
  }, RUNS);

  if (detail) console.log(await page.evaluate(() => JSON.stringify(Object.fromEntries([".top", ".col1", ".col2", ".col3", ".col4", ".mtabs", "option", ".deck-bottom", ".result-list", ".preview"].map((q) => [q, [...document.querySelectorAll(q)].reduce((n, e) => n + e.querySelectorAll("*").length + 1, 0)])))));
  // The cost of measuring itself: two frames with nothing to do (the header's
  // guide line keeps moving, and the DevTools calls count too).
  const idle = [];
  const idleParts = {};
  for (let k = 0; k < 10; k++) {
    const p0 = detail ? await parts() : null;
    const t0 = await taskMs();
    await twoFrames();
    const t1 = await taskMs();
    if (detail) addParts(idleParts, p0, await parts());
    idle.push(t1 - t0);
  }
  if (detail) breakdown.idle = idleParts;
  if (args.includes("--trace")) {
    const events = [];
    cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
    const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
    await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReportEvents" });
    for (let k = 0; k < 3; k++)
      await page.evaluate((i) => new Promise((r) => { window.tickwellStudio.applyMarket(window.benchRows[i]); requestAnimationFrame(() => requestAnimationFrame(() => r())); }), k);
    await cdp.send("Tracing.end");
    await done;
    for (const e of events)
      if (["Layout", "UpdateLayoutTree", "Paint", "RasterTask", "CompositeLayers", "FunctionCall", "PrePaint", "Layerize", "UpdateLayer"].includes(e.name) && e.dur > 300)
        console.log(e.name, (e.dur / 1000).toFixed(2), JSON.stringify(e.args?.beginData ?? e.args?.data ?? {}).slice(0, 160));
  }
  if (args.includes("--profile")) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    await cdp.send("Profiler.start");
    for (let k = 0; k < 10; k++)
      await page.evaluate((i) => new Promise((r) => { window.tickwellStudio.applyMarket(window.benchRows[i]); requestAnimationFrame(() => requestAnimationFrame(() => r())); }), k % 5);
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const dt = new Map();
    profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
    for (const n of profile.nodes) {
      const f = n.callFrame;
      const key = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}:${f.columnNumber}`;
      self.set(key, (self.get(key) ?? 0) + (dt.get(n.id) ?? 0) / 1000);
    }
    console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(1)}ms ${k}`).join("\n"));
  }
  const refresh = [];
  for (let k = 0; k < RUNS + 5; k++) {
    await twoFrames();
    const p0 = detail ? await parts() : null;
    const t0 = await taskMs();
    await page.evaluate((i) => new Promise((r) => {
      window.tickwellStudio.applyMarket(window.benchRows[i]);
      requestAnimationFrame(() => requestAnimationFrame(() => r()));
    }), k);
    const t1 = await taskMs();
    if (detail) addParts(breakdown.refresh, p0, await parts());
    if (k >= 5) refresh.push(t1 - t0); // the first few warm up the page
  }

  // The pass that mirrors a change to the back end runs 300 ms after it, on
  // its own: measured apart.
  const mirror = [];
  for (let k = 0; k < 10; k++) {
    await page.evaluate((i) => window.tickwellStudio.applyMarket(window.benchRows[i % 5]), k);
    await twoFrames();
    const t0 = await taskMs();
    await page.evaluate(() => window.tickwellStudio.flush());
    const t1 = await taskMs();
    mirror.push(t1 - t0);
  }

  await page.keyboard.press("Control+k");
  await page.waitForSelector(".search input");
  const keys = [];
  const text = "bitcoin coin c01 eth leaders rule deck sol";
  for (let k = 0; k < RUNS + 5; k++) {
    const ch = text[k % text.length];
    if (k % text.length === 0 && k > 0) await page.fill(".search input", "");
    await twoFrames();
    const p0 = detail ? await parts() : null;
    const t0 = await taskMs();
    await page.keyboard.press(ch === " " ? "Space" : ch);
    await twoFrames();
    const t1 = await taskMs();
    if (detail) addParts(breakdown.keys, p0, await parts());
    if (k >= 5) keys.push(t1 - t0);
  }

  console.log(JSON.stringify({
    browser: "chromium (headless, --disable-gpu)",
    rows: await page.evaluate(() => window.tickwellStudio.state.cat.coins.length),
    components: await page.evaluate(() => window.tickwellStudio.state.doc.comps.length),
    budgetMs: BUDGET_MS,
    // Each figure is the whole main-thread time from the input to two frames
    // later; "idleTwoFrames" is what the same measurement reads with no input.
    idleTwoFrames: stats(idle),
    liveRefresh: stats(refresh),
    searchKeystroke: stats(keys),
    mirrorPassAfterAChange: stats(mirror),
    ...(detail ? { breakdownTotalsMs: breakdown, page: Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.filter((m) => ["Nodes", "LayoutObjects", "JSHeapUsedSize"].includes(m.name)).map((m) => [m.name, m.value])) } : {}),
  }, null, 2));
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  proc.kill("SIGTERM");
  await new Promise((r) => proc.on("exit", r));
  market.close();
  rmSync(root, { recursive: true, force: true });
}
