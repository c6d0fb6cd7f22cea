// The report's "Price after it fired" with a price history kept in the data
// folder: the price when an alert fired, 1 and 4 hours later with the change,
// and "—" for the 24 hours that have not passed; the same in the CSV export.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openAs } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const FIVE_MIN = 300_000;
const HOUR = 3_600_000;
const now = Date.now();
// Five hours ago, on a 5-minute boundary.
const firedAt = Math.floor((now - 5 * HOUR) / FIVE_MIN) * FIVE_MIN;
const FIRED = { time: new Date(firedAt).toISOString(), mk: "CR", ccy: "USD", deck: "Night", sym: "BTC", price: 60000, cond: "up", value: 59900, grade: 2, text: "BTC crossed above 59900", ch: "On the bar only" };

// 5-minute closes of the last day: 60,000 when it fired, 12 more each hour after.
function history() {
  const day: number[][] = [];
  const last = Math.floor(now / FIVE_MIN) * FIVE_MIN;
  for (let t = last - 287 * FIVE_MIN; t <= last; t += FIVE_MIN) {
    const c = 60000 + (t - firedAt) / FIVE_MIN;
    day.push([t, c, c, c, c, 1]);
  }
  return { key: "c:BTC", liveOnly: false, lastTick: 0, day, year: [] };
}

let harness: Harness;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"], (data) => {
    writeFileSync(join(data, "alerts.jsonl"), JSON.stringify(FIRED) + "\n");
    mkdirSync(join(data, "history"), { recursive: true });
    writeFileSync(join(data, "history", `${Buffer.from("c:BTC").toString("hex")}.json`), JSON.stringify(history()));
  });
  browser = await startBrowser();
  page = await openAs(browser, harness, "/studio.html?window=studio", { width: 1600, height: 940 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

const rows = (caption: string) =>
  page.locator("table", { has: page.locator("caption", { hasText: caption }) }).locator("tbody tr").allInnerTexts();

describe("the report's prices after an alert fired", () => {
  it("shows the price then, 1 and 4 hours later, and a dash for what has not come", async () => {
    await page.getByRole("tab", { name: "Report" }).click();
    await expect
      .poll(async () => (await rows("Price after it fired")).map((r) => r.split("\t").slice(1)), { timeout: 10000 })
      .toEqual([["BTC", "60,000", "60,012 (+0.02%)", "60,048 (+0.08%)", "—"]]);
  });

  it("writes the same into the CSV export", async () => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export now · CSV" }).click()]);
    const line = readFileSync((await download.path())!, "utf8").split("\r\n")[1];
    expect(line.endsWith(`"0","0","60000","60012","0.02","60048","0.08","—","—"`)).toBe(true);
  });
});
