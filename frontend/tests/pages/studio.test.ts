// The studio page in Chromium against the real service on the fake platform,
// with a loopback Coinbase for market lists and live prices: a ranking
// component becomes a deck with an alert on line 2 of the first bar, the bar
// page runs it with live quotes, and a reload finds everything as it was.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, mirrored, openAs, waitForLine } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { COINS, startMarketServer, type MarketServer } from "./market_server";

let market: MarketServer;
let harness: Harness;
let browser: Browser;
let studio: Page;
let endpointsDir = "";

const SIZE = { width: 1600, height: 940 };

// Biggest rises among the coins served: SOL, LINK, XRP, ETH, BTC.
const coins = COINS.map((c) => (c.base === "LINK" ? { ...c, open: 21.5 } : c));

beforeAll(async () => {
  market = await startMarketServer(coins);
  endpointsDir = mkdtempSync(join(tmpdir(), "tickwell-endpoints-"));
  const endpoints = join(endpointsDir, "endpoints.json");
  writeFileSync(endpoints, JSON.stringify({ coinbaseRest: market.url, coinbaseWs: market.ws, binanceWs: market.ws }));
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints]);
  browser = await startBrowser();
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await market?.close();
  if (endpointsDir) rmSync(endpointsDir, { recursive: true, force: true });
});

const stored = (name: string) => readFileSync(join(harness.data, name), "utf8");

describe("the studio page", () => {
  it("starts empty on a first start and publishes six empty slots", async () => {
    studio = await openAs(browser, harness, "/studio.html?window=studio", SIZE);
    expect(await studio.getAttribute("body", "data-phase")).toBe("ready");
    await expect.poll(() => call<string>(studio, "StudioLoad"), { timeout: 5000 }).not.toBe("");
    const doc = JSON.parse(await call<string>(studio, "StudioLoad"));
    expect(doc.comps.map((c: { nm: string }) => c.nm)).toEqual(["Top 10 · Most active"]);
    expect(JSON.parse(stored("lines.json")).map((l: { mk: string }) => l.mk)).toEqual(["", "", "", "", "", ""]);
    expect(await studio.locator(".mtab.on").textContent()).toContain("Crypto");
  });

  it("builds a ranking, a deck with an alert, and puts it on line 2 of the first bar", async () => {
    // Choose Coinbase in the settings panel; Escape closes it.
    await studio.getByRole("button", { name: "Settings", exact: true }).click();
    await studio.getByRole("checkbox", { name: /^Coinbase / }).check();
    await studio.keyboard.press("Escape");
    await expect.poll(() => studio.locator(".panel").count()).toBe(0);

    // A new ranking component: focus lands in its name field.
    await studio.getByRole("button", { name: "New sector leaders component" }).click();
    const name = studio.getByLabel("Name", { exact: true });
    await expect.poll(() => studio.evaluate(() => document.activeElement?.id)).toBe("name-c2");
    await name.fill("Movers");
    await studio.getByLabel("Rank by").selectOption("chg");
    await studio.getByLabel("Top N (1–50)").fill("5");
    // The market rows arrive by polling; the current list follows them.
    await expect
      .poll(() => studio.locator(".current .symlist .sym").allTextContents(), { timeout: 15000 })
      .toEqual(["SOL", "LINK", "XRP", "ETH", "BTC"]);

    // A deck of it, with an alert on its first symbol.
    await studio.getByRole("button", { name: "+ New" }).click();
    await studio.getByLabel("Deck name").fill("My movers");
    await studio.locator(".deck-syms").getByRole("checkbox", { name: "Movers" }).check();
    expect(await studio.locator(".card-first").textContent()).toBe("SOL · LINK · XRP");
    await studio.getByRole("tab", { name: /^Alerts/ }).click();
    await studio.getByRole("button", { name: "+ Alert" }).click();
    await studio.getByLabel("Condition").selectOption("up");
    // A level names one symbol: the deck's first, 1 % above its price.
    expect(await studio.getByLabel("Symbol", { exact: true }).inputValue()).toBe("SOL");
    const level = Number(await studio.getByLabel(/^Value/).inputValue());
    expect(level).toBeGreaterThan(190);
    await studio.getByRole("button", { name: "Turn on" }).click();
    expect(await studio.locator(".alert .state").textContent()).toBe("On");

    // On line 2 of ticker 1.
    await studio.getByLabel("Deck on line 2").selectOption({ label: "My movers" });
    expect(await studio.locator('.tline[data-line="2"] .tline-deck').textContent()).toContain("My movers");

    const line = await waitForLine(studio, "My movers");
    expect(line).toMatchObject({ kind: "crypto", src: 2, bar: 1 });
    expect(line.keys).toEqual(["c:SOL", "c:LINK", "c:XRP", "c:ETH", "c:BTC"]);
    const slot = JSON.parse(stored("lines.json"))[1];
    expect(slot).toMatchObject({ line: 2, name: "My movers", mk: "CR" });
    expect(slot.parts[0].rule).toMatchObject({ by: "chg", n: 5, set: "USD", ex: "Coinbase" });
    expect(slot.alerts).toEqual([expect.objectContaining({ who: "SOL", c: "up", v: level, off: false, id: expect.stringMatching(/^a[0-9a-z]+$/) })]);
  }, 60000);

  it("the bar page runs the line with live quotes", async () => {
    const bar = await openAs(browser, harness, "/?window=bar", { width: 1400, height: 90 });
    await bar.waitForFunction(() => [...document.querySelectorAll(".line .label .name")].some((e) => e.textContent === "MY MOVERS"));
    const price = bar.locator('.line .group:first-child .item[data-sym="SOL"] .price');

    await expect.poll(() => price.textContent(), { timeout: 15000 }).toMatch(/^\$?1\d\d\.\d\d$/);
    expect(market.subscribed()).toContain("SOL-USD");
    await bar.close();
  }, 40000);

  it("finds everything as it was after a reload, and writes the same document", async () => {
    await mirrored(studio);
    const before = await call<string>(studio, "StudioLoad");
    await studio.reload();
    await studio.waitForFunction(() => document.body.dataset.state === "ready");
    await studio.locator(".comp-name", { hasText: "Movers" }).click();
    expect(await studio.getByLabel("Rank by").inputValue()).toBe("chg");
    expect(await studio.getByLabel("Top N (1–50)").inputValue()).toBe("5");
    expect(await studio.locator('.tline[data-line="2"] .tline-deck').textContent()).toContain("My movers");
    expect(await studio.locator(".deck-tabs .tab.on").textContent()).toBe("My movers");
    await studio.getByRole("tab", { name: /^Alerts/ }).click();
    expect(await studio.locator(".alert .state").textContent()).toBe("On");
    // Read and written again, the document is the same text.
    await mirrored(studio);
    expect(await call<string>(studio, "StudioLoad")).toBe(before);
  });
});

describe("a studio document the page cannot read", () => {
  // One studio window at a time, as in the program.
  beforeAll(() => studio?.close());

  const file = () => join(harness.data, "studio.json");
  const asFile = (text: string) => () => writeFileSync(file(), text);
  const asFolder = () => mkdirSync(file());
  const content = () => (statSync(file()).isDirectory() ? "(a folder)" : stored("studio.json"));

  // Opens the studio and records the names of the calls it sends.
  async function openWatched(): Promise<{ page: Page; sent: string[] }> {
    const page = await browser.context.newPage();
    await page.setViewportSize(SIZE);
    const sent: string[] = [];
    page.on("websocket", (ws) =>
      ws.on("framesent", (f) => {
        try {
          const name = JSON.parse(String(f.payload)).call;
          if (typeof name === "string") sent.push(name);
        } catch {
          // not a call
        }
      }),
    );
    await page.goto(harness.url + "/studio.html?window=studio");
    await page.waitForFunction(() => document.body.dataset.state === "ready");
    return { page, sent };
  }

  it.each([
    ["a cut-off document", asFile('{"comps":[{"id":"c1","mk":"CR"'), "not readable JSON"],
    ["a foreign document", asFile('{"theme":"dark"}'), "not a studio document"],
    ["a folder where the file should be", asFolder, "studio.json: not a file"],
  ])("%s is reported, and nothing is saved, published or announced", async (_, put, reason) => {
    rmSync(file(), { recursive: true, force: true });
    put();
    const before = content();
    const linesBefore = stored("lines.json");
    const { page, sent } = await openWatched();
    expect(await page.getAttribute("body", "data-phase")).toBe("blocked");
    const alert = page.getByRole("alert");
    expect(await alert.textContent()).toContain(reason);
    // The workspace is not drawn: nothing can be built that would be lost.
    expect(await page.locator(".cols").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Search" }).isDisabled()).toBe(true);
    await page.keyboard.press("Control+k");
    expect(await page.locator(".search").count()).toBe(0);
    // A document that is there is never replaced from the page.
    expect(await alert.getByRole("button", { name: "Start over…" }).count()).toBe(0);
    await alert.getByRole("button", { name: "Try again" }).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.body.dataset.state === "ready");
    expect(await page.getAttribute("body", "data-phase")).toBe("blocked");
    await page.waitForTimeout(800);
    expect(sent).toContain("StudioLoad");
    expect(sent.filter((n) => ["StudioSave", "StudioPublish", "WantMarkets"].includes(n))).toEqual([]);
    expect(content()).toBe(before);
    expect(stored("lines.json")).toBe(linesBefore);
    await page.close();
    rmSync(file(), { recursive: true, force: true });
  });
});

describe("a missing studio document while the bar shows decks", () => {
  let own: Harness;
  const lines = JSON.stringify([{ line: 1, name: "Kept", mk: "CR", syms: ["BTC", "ETH"], parts: [], names: {}, alerts: [], both: false }]);

  beforeAll(async () => {
    own = await startHarness(["--monitors", "1920x1080"], (data) => writeFileSync(join(data, "lines.json"), lines));
  });
  afterAll(() => own?.stop());

  it("is not taken for a first start: the bar's lines stay", async () => {
    const page = await openAs(browser, own, "/studio.html?window=studio", SIZE);
    expect(await page.getAttribute("body", "data-phase")).toBe("blocked");
    expect(await page.getByRole("alert").textContent()).toContain("could not be found");
    await page.waitForTimeout(800);
    expect(readFileSync(join(own.data, "lines.json"), "utf8")).toBe(lines);
    expect((await call<{ name: string }[]>(page, "Layout")).map((l) => l.name)).toEqual(["Kept"]);
    await page.close();
  });
});
