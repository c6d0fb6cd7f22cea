// The card's chart in Chromium against the real service on the fake
// platform: a history kept in the data folder from an earlier run, a symbol
// with no history, the one-year switch, and a live quote moving the chart.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { call, emit, openAs } from "./bar_helpers";

const FIVE_MIN = 5 * 60 * 1000;
const DAY = 24 * 60 * 60 * 1000;

// The history file of a key, as the program keeps it: the key's bytes in hex.
function historyFile(key: string): string {
  return `${Buffer.from(key, "utf8").toString("hex")}.json`;
}

// A day rising from 60,000 to 60,287 in 5-minute candles, and a year falling
// from 80,000 to 60,000 in daily ones.
function btcHistory(now: number) {
  const day: number[][] = [];
  const firstBucket = Math.floor(now / FIVE_MIN) * FIVE_MIN - 287 * FIVE_MIN;
  for (let i = 0; i < 288; i++) {
    const c = 60000 + i;
    day.push([firstBucket + i * FIVE_MIN, c, i === 100 ? 61500 : c + 0.5, i === 50 ? 59000 : c - 0.5, c, 1]);
  }
  const year: number[][] = [];
  const firstDay = Math.floor(now / DAY) * DAY - 364 * DAY;
  for (let i = 0; i < 365; i++) {
    const c = 80000 - (20000 * i) / 364;
    year.push([firstDay + i * DAY, c, c + 10, c - 10, c, 100]);
  }
  return { key: "c:BTC", liveOnly: false, lastTick: 0, day, year };
}

let harness: Harness;
let browser: Browser;
let card: Page;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"], (data) => {
    mkdirSync(join(data, "history"), { recursive: true });
    writeFileSync(join(data, "history", historyFile("c:BTC")), JSON.stringify(btcHistory(Date.now())));
  });
  browser = await startBrowser();
  card = await openAs(browser, harness, "/card.html?window=card", { width: 300, height: 420 });
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

const chart = (page: Page) =>
  page.$eval(".chart", (el) => {
    const svg = el.querySelector("svg.plot") as SVGSVGElement;
    const line = el.querySelector("polyline.line")!;
    const pts = (line.getAttribute("points") ?? "").split(" ").filter(Boolean);
    const empty = el.querySelector(".chart-empty") as HTMLElement;
    return {
      points: pts.length,
      last: pts.length ? pts[pts.length - 1].split(",").map(Number) : [],
      drawn: svg.style.display !== "none",
      empty: empty.hidden ? "" : empty.textContent,
      trend: (el as HTMLElement).dataset.trend,
      stroke: line.getAttribute("stroke"),
      high: el.querySelector(".hi-text")!.textContent,
      low: el.querySelector(".lo-text")!.textContent,
      pressed: [...el.querySelectorAll("button.span")].map((b) => b.getAttribute("aria-pressed")),
      // The chart stays inside the card.
      bottom: el.getBoundingClientRect().bottom,
    };
  });

describe("the card's chart", () => {
  it("draws the last 24 hours kept from an earlier run, with its high and low", async () => {
    await emit(card, "card", "BTC", "card");
    await expect.poll(async () => (await chart(card)).points).toBe(288);
    const c = await chart(card);
    expect(c.drawn).toBe(true);
    expect(c.empty).toBe("");
    expect(c.high).toBe("H 61,500");
    expect(c.low).toBe("L 59,000");
    expect(c.pressed).toEqual(["true", "false"]);
    expect(c.bottom).toBeLessThanOrEqual(420);
    // The bound operation's own answer: oldest first.
    const h = await call<{ points: number[][]; high: number; low: number }>(card, "History", "BTC", "1d");
    expect(h.points.length).toBe(288);
    expect(h.points[0][1]).toBe(60000);
    expect(h.points[287][1]).toBe(60287);
    expect([h.high, h.low]).toEqual([61500, 59000]);
    await card.screenshot({ path: "/work/shots/history/card-chart-day.png" }).catch(() => {});
  });

  it("colours the line against the open and follows a live quote", async () => {
    const quote = (price: number) => ({
      line: 1, kind: "crypto", sym: "BTC", name: "Bitcoin", price, open: 60100, high: 61500, low: 59000,
      vol: 10, chg: ((price - 60100) / 60100) * 100, ex: "Coinbase", ccy: "USD", ts: Date.now(),
    });
    await emit(card, "quotes", [quote(60287)]);
    await expect.poll(async () => (await chart(card)).trend).toBe("up");
    const before = await chart(card);
    expect(before.stroke).toBe("#0ECB81");
    // A fall below the open moves the newest point down and turns the line red.
    await emit(card, "quotes", [quote(58000)]);
    await expect.poll(async () => (await chart(card)).trend).toBe("down");
    const after = await chart(card);
    expect(after.stroke).toBe("#F6465D");
    expect(after.last[1]).toBeGreaterThan(before.last[1]);  // lower price, larger y
    expect(after.low).toBe("L 58,000");
    await card.screenshot({ path: "/work/shots/history/card-chart-live.png" }).catch(() => {});
  });

  it("switches to one year and back", async () => {
    await card.click("button.span[data-span='1y']");
    await expect.poll(async () => (await chart(card)).points).toBe(365);
    const y = await chart(card);
    expect(y.pressed).toEqual(["false", "true"]);
    expect(y.high).toBe("H 80,010");
    // The year fell: coloured against its first close.
    expect(y.trend).toBe("down");
    await card.screenshot({ path: "/work/shots/history/card-chart-year.png" }).catch(() => {});
    await card.click("button.span[data-span='1d']");
    await expect.poll(async () => (await chart(card)).points).toBe(288);
  });

  it("says so in one line when a symbol has no history", async () => {
    await emit(card, "card", "ZZZ", "card");
    await expect.poll(async () => (await chart(card)).empty).toBe("No price history yet");
    const c = await chart(card);
    expect(c.drawn).toBe(false);
    expect(c.points).toBe(0);
    // A new symbol starts on the day again.
    expect(c.pressed).toEqual(["true", "false"]);
    expect((await call<{ points: unknown[] }>(card, "History", "ZZZ", "1y")).points).toEqual([]);
  });
});
