// An alert from end to end, against the real service on the fake platform:
// a deck with an alert published as the studio publishes it, a price that
// crosses the alert's level once the first 90 seconds are behind (the
// harness moves its clock ahead), the bar page blinking the symbol, one
// record in "alerts.jsonl", one desktop notification, and the report.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { call, cryptoDeck, openAs } from "./bar_helpers";

let harness: Harness;
let browser: Browser;
let bar: Page;
let scratch: string;

type Recorded = { notifications: { id: string; title: string; body: string }[] };

beforeAll(async () => {
  // No price reaches the program but the ones the test sets: the streams
  // point at a closed loopback port.
  scratch = mkdtempSync(join(tmpdir(), "tickwell-alerts-"));
  const endpoints = join(scratch, "endpoints.json");
  const closed = "127.0.0.1:9";
  writeFileSync(
    endpoints,
    JSON.stringify({ coinbaseRest: `http://${closed}`, coinbaseWs: `ws://${closed}`, binanceWs: `ws://${closed}` }),
  );
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints]);
  browser = await startBrowser();
  bar = await openAs(browser, harness, "/?window=bar", { width: 900, height: 60 });
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

const alertLog = () => join(harness.data, "alerts.jsonl");
const loggedAlerts = () =>
  existsSync(alertLog())
    ? readFileSync(alertLog(), "utf8")
        .split("\n")
        .filter((l) => l.trim() !== "")
        .map((l) => JSON.parse(l))
    : [];

describe("a deck's alert", () => {
  it("blinks the bar, logs one record and shows one notification when the price crosses", async () => {
    const deck = {
      ...cryptoDeck(1, "Majors", ["BTC", "ETH"]),
      alerts: [
        {
          who: "BTC", c: "up", v: 100, grade: 2, freq: "Every time", ch: "Toast + sound",
          exp: "Never", until: "", made: 0, id: "e2e", off: false,
        },
      ],
    };
    await call(bar, "StudioPublish", [deck]);
    await expect.poll(() => bar.locator('.line[data-line="1"] .item[data-sym="BTC"]').count()).toBeGreaterThan(0);

    // Past the hold, a pass sees the price below the level, then above it.
    await call(bar, "harness.skipTime", 91_000);
    await call(bar, "harness.price", "BTC", 99);
    await bar.waitForTimeout(2500);
    expect(loggedAlerts()).toEqual([]);
    await call(bar, "harness.price", "BTC", 100.5, 99);

    const btc = bar.locator('.line[data-line="1"] .item[data-sym="BTC"]');
    await expect.poll(() => btc.first().getAttribute("class"), { timeout: 5000 }).toContain("blink");
    expect(await bar.locator('.line[data-line="1"] .item[data-sym="ETH"].blink').count()).toBe(0);

    await expect.poll(() => loggedAlerts().length, { timeout: 5000 }).toBe(1);
    const [rec] = loggedAlerts();
    expect(Object.keys(rec)).toEqual([
      "time", "key", "line", "mk", "ccy", "deck", "sym", "price", "chg", "cond",
      "value", "grade", "text", "ch", "sent", "act", "quiet",
    ]);
    expect(rec).toMatchObject({
      key: "1|e2e|BTC", line: 1, mk: "CR", ccy: "USD", deck: "Majors", sym: "BTC", price: 100.5,
      cond: "up", value: 100, grade: 2, ch: "Toast + sound", sent: "", act: "blink,sound,toast", quiet: false,
      text: "BTC crossed above 100 · now 100.5 (+1.52%) · Majors",
    });

    const recorded = await call<Recorded>(bar, "harness.recorded");
    expect(recorded.notifications.map((n) => [n.title, n.body])).toEqual([
      ["Tickwell · BTC", "BTC crossed above 100 · now 100.5 (+1.52%) · Majors"],
    ]);

    const report = await call<{ alerts: { key: string }[]; since: string }>(bar, "ReportData");
    expect(report.alerts.map((a) => a.key)).toEqual(["1|e2e|BTC"]);
    expect(report.since).toBe(rec.time);

    // Staying above the level fires nothing more.
    await bar.waitForTimeout(1500);
    expect(loggedAlerts().length).toBe(1);
  });
});
