// The report view from end to end, against the real service on the fake
// platform: a studio whose deck carries two alerts, prices that cross both
// levels once the first 90 seconds are behind (the harness moves its clock
// ahead), the open report taking in each fired alert by itself, its chart,
// and the CSV it exports.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { serialiseDoc, type Alert } from "../../src/studio/doc";
import { CSV_HEADER, sessionOf } from "../../src/studio/report";
import { comp, deck, doc } from "../unit/studio_fixture";
import { call, openAs } from "./bar_helpers";
import { endpointsFile, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const alert = (who: string, v: number, grade: number, ch: string, id: string): Alert => ({
  who, c: "up", v, grade, freq: "Every time", ch, exp: "Never", until: "", made: 1, id, off: false,
});

// A deck of BTC and ETH on line 1 of the first bar, with an alert on each.
const DOC = {
  ...doc(
    [comp("c1", { nm: "Majors", list: ["BTC", "ETH"] })],
    [deck("d1", ["c1"], { nm: 'Night "owls"', alerts: [alert("BTC", 100, 2, "Toast + sound", "r1"), alert("ETH", 50, 3, "On the bar only", "r2")] })],
    ["d1", null, null],
  ),
  deck: { EQ: null, CR: "d1", IX: null, NW: null },
  conn: { brokers: [], cr: ["Coinbase"], news: [], ixs: [], ai: [] },
};

let harness: Harness;
let browser: Browser;
let page: Page;
let endpoints: EndpointsFile;

beforeAll(async () => {
  // No price reaches the program but the ones the test sets.
  endpoints = endpointsFile();
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path], (data) =>
    writeFileSync(join(data, "studio.json"), serialiseDoc(DOC)),
  );
  browser = await startBrowser();
  page = await openAs(browser, harness, "/studio.html?window=studio", { width: 1400, height: 900 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  endpoints?.remove();
});

const view = () => page.locator(".report-view");
const rows = (caption: string) =>
  view().locator("table", { has: page.locator("caption", { hasText: caption }) }).locator("tbody tr").allInnerTexts();
const firedTile = () => view().locator(".tile", { hasText: "Alerts fired" }).locator(".tile-n").textContent();
const logged = () =>
  readFileSync(join(harness.data, "alerts.jsonl"), "utf8")
    .split("\n")
    .filter((l) => l.trim() !== "")
    .map((l) => JSON.parse(l));

describe("the report", () => {
  it("reads empty before anything fired, in every table", async () => {
    // The studio publishes the deck with its alerts.
    await expect
      .poll(async () => (await call<{ name: string; keys: string[] }[]>(page, "Layout")).find((l) => l.name === 'Night "owls"')?.keys, { timeout: 10000 })
      .toEqual(["c:BTC", "c:ETH"]);
    await page.getByRole("tab", { name: "Report" }).click();
    // The harness's clock runs ahead of the page's: a period around today.
    const [yesterday, tomorrow] = await page.evaluate(() =>
      [-1, 1].map((d) => {
        const t = new Date(Date.now() + d * 86_400_000);
        return `${t.getFullYear()}-${String(t.getMonth() + 1).padStart(2, "0")}-${String(t.getDate()).padStart(2, "0")}`;
      }),
    );
    await view().getByLabel("Period", { exact: true }).selectOption("Custom");
    await view().getByLabel("From", { exact: true }).fill(yesterday);
    await view().getByLabel("To", { exact: true }).fill(tomorrow);
    expect(await view().locator(".history").textContent()).toBe("Nothing recorded yet · 0 alerts · 0 deck changes");
    for (const caption of ["By condition", "By symbol", "Deck changes", "Alert log", "Price after it fired"]) expect(await rows(caption)).toEqual(["Nothing in this period."]);
    expect(await view().locator(".chart-empty").textContent()).toBe("Nothing in this period.");
    expect(await firedTile()).toBe("0");
  });

  it("takes in each fired alert while it is open, without being asked", async () => {
    await call(page, "harness.skipTime", 91_000);
    await call(page, "harness.price", "BTC", 99);
    await call(page, "harness.price", "ETH", 49);
    await page.waitForTimeout(2500);
    await call(page, "harness.price", "BTC", 100.5, 99);
    const btc = expect.stringContaining("BTC\tcrosses above 100 USD · at 100.5\t2");
    const eth = expect.stringContaining("ETH\tcrosses above 50 USD · at 51\t3");
    await expect.poll(() => rows("Alert log"), { timeout: 8000 }).toEqual([btc]);
    await call(page, "harness.price", "ETH", 51, 49);
    await expect.poll(() => rows("Alert log"), { timeout: 8000 }).toEqual([eth, btc]);
    expect(await firedTile()).toBe("2");
    expect(await view().locator(".tile", { hasText: "Grade 3 alerts" }).locator(".tile-n").textContent()).toBe("1");
    expect(await rows("By symbol · top 10")).toEqual(["BTC\tCrypto\t1\t1", "ETH\tCrypto\t1\t1"]);
    expect(await rows("By condition")).toEqual(["crosses above\t2\t2"]);
    // The price when each fired; the hours after have not come yet.
    expect((await rows("Price after it fired")).map((r) => r.split("\t").slice(1))).toEqual([
      ["ETH", "51", "—", "—", "—"],
      ["BTC", "100.5", "—", "—", "—"],
    ]);
  });

  it("draws the alerts as a picture, in each kind of chart", async () => {
    const chart = view().locator("svg.chart");
    expect(await chart.getAttribute("role")).toBe("img");
    expect(await chart.getAttribute("aria-label")).toMatch(/^Alerts per month: \w{3} \d{4} 2$/);
    expect(await chart.locator("rect").count()).toBe(1);
    await view().getByRole("tab", { name: "Stacked" }).click();
    // Stacked with no split splits by grade: one grade 2 and one grade 3 alert.
    expect(await chart.locator("rect").count()).toBe(2);
    expect(await view().locator(".legend").textContent()).toBe("Grade 1Grade 2Grade 3");
    await view().getByRole("tab", { name: "Line" }).click();
    expect(await chart.locator("path.line").count()).toBe(1);
    await view().getByRole("tab", { name: "Heatmap" }).click();
    expect(await view().locator("svg.heatmap rect.cell").count()).toBe(56);
  });

  it("exports the period's alerts as CSV through the page's own download", async () => {
    const [download] = await Promise.all([page.waitForEvent("download"), view().getByRole("button", { name: "Export now · CSV" }).click()]);
    expect(download.suggestedFilename()).toBe("tickwell-report.csv");
    const csv = readFileSync((await download.path())!, "utf8");
    const [eth, btc] = [...logged()].sort((a, b) => (a.sym < b.sym ? 1 : -1));
    const line = (r: { time: string; sym: string; price: number }, text: string, grade: number, ch: string) =>
      [r.time, "CR", 'Night ""owls""', r.sym, text, grade, ch, sessionOf("CR", Date.parse(r.time)), 0, 0, r.price, "—", "—", "—", "—", "—", "—"]
        .map((f) => `"${f}"`)
        .join(",");
    expect(csv.split("\r\n")).toEqual([
      CSV_HEADER,
      line(eth, "crosses above 50 USD · at 51", 3, "On the bar only"),
      line(btc, "crosses above 100 USD · at 100.5", 2, "Toast + sound"),
      "",
    ]);
  });
});
