// The studio's user paths for the two other kinds of deck, in Chromium
// against the real service on the fake platform: a hand-picked stock deck
// (Samsung Electronics on KRX and Apple) through a loopback broker host, and
// a news deck of one publisher through a loopback feed server. Each is placed
// on a line of the first bar, the bar page shows it with live data, and a
// reload finds the studio as it was.
import { randomBytes } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, mirrored, openAs, waitForLine } from "./bar_helpers";
import { startBroker, type BrokerHost } from "./broker_host";
import { endpointsFile, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const KEY = "PS" + randomBytes(17).toString("hex");
const SECRET = randomBytes(60).toString("base64");
const SIZE = { width: 1600, height: 940 };

let broker: BrokerHost;
let feeds: Server;
let harness: Harness;
let browser: Browser;
let studio: Page;
let bar: Page;
let endpoints: EndpointsFile | undefined;

// The ECB's press feed at its own path; every other publisher is missing.
const ecbFeed = () => `<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>ECB press</title>
<item><title>Rates kept unchanged</title>
<link>https://www.ecb.europa.eu/press/pr/date/2026/html/rates.en.html</link><pubDate>${new Date().toUTCString()}</pubDate></item>
</channel></rss>`;

beforeAll(async () => {
  broker = await startBroker(KEY, SECRET);
  feeds = createServer((req, res) => {
    if (req.url === "/rss/press.html") res.writeHead(200, { "content-type": "application/rss+xml" }).end(ecbFeed());
    else res.writeHead(404).end("missing");
  });
  await new Promise<void>((res) => feeds.listen(0, "127.0.0.1", res));
  const feedBase = `http://127.0.0.1:${(feeds.address() as AddressInfo).port}`;

  // The crypto sources point at a closed port: only the broker and the feeds answer.
  endpoints = endpointsFile({ kisReal: broker.base, kisMock: broker.base, news: feedBase });
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path]);
  browser = await startBrowser();
  bar = await openAs(browser, harness, "/?window=bar", { width: 1400, height: 90 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await broker?.stop();
  await new Promise<void>((res) => (feeds ? feeds.close(() => res()) : res()));
  endpoints?.remove();
});

// A new deck of the shown market holding one component, placed on a line of the first bar.
async function deckOnLine(deckName: string, comp: string, line: number): Promise<void> {
  await studio.getByRole("button", { name: "+ New" }).click();
  await studio.getByLabel("Deck name").fill(deckName);
  await studio.locator(".deck-syms").getByRole("checkbox", { name: comp }).check();
  await studio.getByLabel(`Deck on line ${line}`).selectOption({ label: deckName });
  await expect.poll(() => studio.locator(`.tline[data-line="${line}"] .tline-deck`).textContent()).toContain(deckName);
}

// A bar line is numbered by its place among the lines shown, so find it by its label.
const barLine = (label: string) => bar.locator(".line", { has: bar.locator(".label .name", { hasText: label }) });
const barItem = (label: string, sym: string) => barLine(label).locator(`.group:first-child .item[data-sym="${sym}"]`);

describe("a hand-picked stock deck", () => {
  it("is built in the studio once the broker is connected, and runs on line 1 with polled quotes", async () => {
    // Connected as the settings panel does it, before the studio opens.
    expect(await call(bar, "BrokerConnect", "Korea Investment", KEY, SECRET, "mock")).toContain("Samsung Electronics");
    studio = await openAs(browser, harness, "/studio.html?window=studio", SIZE);
    await studio.getByRole("tab", { name: /^Stocks/ }).click();
    await expect.poll(() => studio.locator(".conn-line").textContent()).toContain("Korea Investment connected");

    await studio.getByRole("button", { name: "New picked by hand component" }).click();
    await studio.getByLabel("Name", { exact: true }).fill("Two markets");
    // With a Korean broker a new component looks in Korea; this one spans both markets.
    expect(await studio.getByLabel("Country").inputValue()).toBe("Korea");
    await studio.getByLabel("Region").selectOption("All");
    await studio.getByLabel("Country").selectOption("All");
    const find = studio.getByLabel("Find a symbol or name");
    for (const sym of ["005930", "AAPL"]) {
      await find.fill(sym);
      await studio.getByRole("list", { name: "Matches" }).getByRole("button", { name: new RegExp(`^${sym} `) }).click();
    }
    await find.fill("");
    await expect.poll(() => studio.locator(".current .symlist .sym").allTextContents()).toEqual(["005930", "AAPL"]);

    await deckOnLine("My stocks", "Two markets", 1);
    const line = await waitForLine(studio, "My stocks", 20000);
    expect(line).toMatchObject({ kind: "stock", src: 1, bar: 1 });
    expect(line.keys).toEqual(["s:005930", "s:AAPL"]);

    // A practice account is asked once every 1.1 s: both quotes within a few seconds.
    await expect.poll(() => barItem("MY STOCKS", "005930").locator(".price").textContent(), { timeout: 10000 }).toBe("71,000");
    await expect.poll(() => barItem("MY STOCKS", "AAPL").locator(".price").textContent(), { timeout: 10000 }).toBe("190.25");
  }, 60000);
});

describe("a news deck", () => {
  it("is built from a publisher of the list and runs its headline on line 3", async () => {
    await studio.getByRole("tab", { name: /^News/ }).click();
    await studio.getByRole("button", { name: "New checked by us component" }).click();
    await studio.getByLabel("Name", { exact: true }).fill("Central bank");
    await studio.getByRole("checkbox", { name: /^European Central Bank/ }).check();

    await deckOnLine("ECB news", "Central bank", 3);
    const line = await waitForLine(studio, "ECB news", 20000);
    expect(line).toMatchObject({ kind: "news", src: 3, bar: 1 });

    const headline = barLine("ECB NEWS").locator(".group:first-child .item.news .title");
    await expect.poll(() => headline.allTextContents(), { timeout: 20000 }).toEqual(["Rates kept unchanged"]);
  }, 60000);
});

describe("the studio after a reload", () => {
  it("finds both decks on their lines and writes the same document", async () => {
    await mirrored(studio);
    const before = await call<string>(studio, "StudioLoad");
    await studio.reload();
    await studio.waitForFunction(() => document.body.dataset.state === "ready");
    expect(await studio.locator('.tline[data-line="1"] .tline-deck').textContent()).toContain("My stocks");
    expect(await studio.locator('.tline[data-line="3"] .tline-deck').textContent()).toContain("ECB news");
    // The market shown last comes back.
    expect(await studio.locator(".mtab.on").textContent()).toContain("News");
    await studio.getByRole("tab", { name: /^Stocks/ }).click();
    await studio.locator(".comp-name", { hasText: "Two markets" }).click();
    expect(await studio.locator(".current .symlist .sym").allTextContents()).toEqual(["005930", "AAPL"]);
    await studio.getByRole("tab", { name: /^News/ }).click();
    await mirrored(studio);
    expect(await call<string>(studio, "StudioLoad")).toBe(before);
  });
});
