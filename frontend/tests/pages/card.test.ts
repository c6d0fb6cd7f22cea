// The symbol card in Chromium against the real service on the fake platform.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { call, emit, openAs } from "./bar_helpers";

let harness: Harness;
let browser: Browser;
let card: Page;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
  card = await openAs(browser, harness, "/card.html?window=card", { width: 300, height: 304 });
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

const rows = (page: Page) =>
  page.$$eval(".row", (els) =>
    els.map((e) => ({
      shown: !(e as HTMLElement).hidden,
      key: e.querySelector(".k")!.textContent,
      value: e.querySelector(".v")!.textContent,
    })),
  );

describe("the card page", () => {
  it("shows dashes and waits for the first price of an unknown symbol", async () => {
    await emit(card, "card", "ZZZ", "card");
    await expect.poll(() => card.textContent(".head .sym")).toBe("ZZZ");
    expect(await card.textContent(".price")).toBe("—");
    expect(await card.textContent(".chg")).toBe("");
    expect(await card.textContent(".source")).toBe("Waiting for the first price…");
    expect((await rows(card)).map((r) => r.value)).toEqual(["—", "—", "—", "—"]);
    // No link label yet: no button.
    expect(await card.locator(".link").isHidden()).toBe(true);
  });

  it("fills in crypto figures from the quotes event", async () => {
    await emit(card, "card", "BTC", "card");
    await expect.poll(() => card.textContent(".head .sym")).toBe("BTC");
    await emit(card, "quotes", [
      {
        line: 1, kind: "crypto", sym: "BTC", name: "Bitcoin", price: 64250.5, open: 63000, high: 65000.2, low: 62000,
        vol: 12345.678, chg: 1.98, ex: "Coinbase", ccy: "USD", ts: Date.now(),
      },
      { line: 1, kind: "crypto", sym: "ETH", price: 1 },
    ]);
    await expect.poll(() => card.textContent(".price")).toBe("64,251");
    expect(await card.textContent(".head .name")).toBe("Bitcoin");
    expect(await card.textContent(".chg")).toBe("+1.98%");
    expect(await rows(card)).toEqual([
      { shown: true, key: "24h high", value: "65,000" },
      { shown: true, key: "24h low", value: "62,000" },
      { shown: true, key: "24h open", value: "63,000" },
      { shown: true, key: "24h volume", value: "12.35K BTC" },
    ]);
    expect(await card.textContent(".source")).toBe("Coinbase · USD · straight from the exchange to this computer");
  });

  it("labels an index quote's rows and its source as an index", async () => {
    // The index table names the index before its first price.
    await emit(card, "card", "SPX", "card");
    await expect.poll(() => card.textContent(".head .sym")).toBe("S&P 500");
    await emit(card, "quotes", [
      {
        line: 1, kind: "index", sym: "SPX", disp: "S&P 500", tag: "US", name: "S&P 500 Index", price: 5123.456,
        open: 5100, high: 5130, low: 5090.5, vol: 100, chg: 0.46, ex: "Yahoo Finance", ts: Date.now(),
      },
    ]);
    await expect.poll(() => card.textContent(".price")).toBe("5,123.46");
    expect(await card.textContent(".head .sym")).toBe("S&P 500");
    expect(await rows(card)).toEqual([
      { shown: true, key: "Day high", value: "5,130.00" },
      { shown: true, key: "Day low", value: "5,090.50" },
      { shown: true, key: "Previous close", value: "5,100.00" },
      { shown: false, key: "24h volume", value: "100 SPX" },
    ]);
    expect(await card.textContent(".source")).toBe("Yahoo Finance — demo, delayed quotes");
  });

  it("colours changes by the line's scheme", async () => {
    await call(card, "Set", 1, "color", "redup");
    await expect.poll(() => card.evaluate(() => (window as unknown as { tickwellCard: { schemes: string[] } }).tickwellCard.schemes[0])).toBe("redup");
    await emit(card, "quotes", [{ line: 1, kind: "index", sym: "SPX", price: 5000, open: 5100, chg: -1.96, ex: "Yahoo Finance" }]);
    await expect.poll(() => card.$eval(".chg", (e) => getComputedStyle(e).color)).toBe("rgb(76, 141, 255)");
  });

  it("colours the change it shows again when the scheme changes after its quote", async () => {
    // The card above shows a fall in the red-up scheme (blue); with the
    // market scheme the same fall is red, without a new quote.
    await expect.poll(() => card.$eval(".chg", (e) => getComputedStyle(e).color)).toBe("rgb(76, 141, 255)");
    await call(card, "Set", 1, "color", "market");
    await expect.poll(() => card.$eval(".chg", (e) => getComputedStyle(e).color)).toBe("rgb(246, 70, 93)");
  });

  it("sets names from outside as text", async () => {
    await emit(card, "card", "EVIL", "card");
    await emit(card, "quotes", [{ line: 1, kind: "crypto", sym: "EVIL", name: "<img src=x onerror=alert(1)>", price: 2, ex: "<b>X</b>" }]);
    await expect.poll(() => card.textContent(".head .name")).toBe("<img src=x onerror=alert(1)>");
    expect(await card.locator(".card img, .card b:not(.sym)").count()).toBe(0);
  });

  it("closes on Escape: the window hides and the bars hear that the card closed", async () => {
    const bar = await openAs(browser, harness, "/?window=bar", { width: 900, height: 40 });
    await call(bar, "Set", 0, "mouse", "take");
    await bar.evaluate(() => {
      const w = window as unknown as { cardClosed: number; tickwellBridge: { on(e: string, fn: () => void): void } };
      w.cardClosed = 0;
      w.tickwellBridge.on("cardclosed", () => w.cardClosed++);
    });
    await call(bar, "OpenCard", "bar", "BTC", 300);
    await expect.poll(() => card.textContent(".head .sym")).toBe("BTC");
    const visible = async () =>
      (await call<{ windows: { name: string; visible: boolean }[] }>(card, "harness.recorded")).windows.find(
        (w) => w.name === "card",
      )?.visible;
    expect(await visible()).toBe(true);
    await card.keyboard.press("Escape");
    await expect.poll(visible).toBe(false);
    await expect.poll(() => bar.evaluate(() => (window as unknown as { cardClosed: number }).cardClosed)).toBe(1);
    await bar.close();
  });

  it("closes on its close mark", async () => {
    const bar = await openAs(browser, harness, "/?window=bar", { width: 900, height: 40 });
    await call(bar, "OpenCard", "bar", "ETH", 300);
    await expect.poll(() => card.textContent(".head .sym")).toBe("ETH");
    expect(await card.getAttribute(".close", "title")).toBe("Close (Esc)");
    await card.click(".close");
    const visible = async () =>
      (await call<{ windows: { name: string; visible: boolean }[] }>(card, "harness.recorded")).windows.find(
        (w) => w.name === "card",
      )?.visible;
    await expect.poll(visible).toBe(false);
    await bar.close();
  });
});

describe("the card's link button", () => {
  type Recorded = {
    opened: string[];
    clipboard: string;
    started: { path: string; args: string[] }[];
    activated: number[];
    windows: { name: string; visible: boolean }[];
  };
  const recorded = () => call<Recorded>(card, "harness.recorded");
  const cardVisible = async () => (await recorded()).windows.find((w) => w.name === "card")?.visible;
  let bar: Page;

  beforeAll(async () => {
    bar = await openAs(browser, harness, "/?window=bar", { width: 900, height: 40 });
    await call(bar, "Set", 0, "mouse", "take");
  });
  afterAll(async () => {
    for (const key of ["linkCrypto", "linkIndex"]) await call(bar, "Set", 0, key, "tradingview");
    await bar?.close();
  });

  // Opens the card for sym as a click on the bar does, and waits for its button.
  async function openCard(sym: string) {
    await call(bar, "OpenCard", "bar", sym, 300);
    await expect.poll(cardVisible).toBe(true);
    await expect.poll(() => card.evaluate(() => (window as unknown as { tickwellCard: { sym: string } }).tickwellCard.sym)).toBe(sym);
  }
  const button = () => card.locator("button.link");

  it("labels the button by the target of the symbol's kind, and opens its address", async () => {
    await openCard("SPX");
    await expect.poll(() => button().textContent()).toBe("Open TradingView chart ↗");
    await button().click();
    await expect.poll(async () => (await recorded()).opened.at(-1)).toBe("https://www.tradingview.com/chart/?symbol=SP%3ASPX");
    await expect.poll(cardVisible).toBe(false);

    await call(bar, "Set", 0, "linkIndex", "yahoo");
    await openCard("GOLD");
    await expect.poll(() => button().textContent()).toBe("Open Yahoo Finance ↗");
    await button().click();
    await expect.poll(async () => (await recorded()).opened.at(-1)).toBe("https://finance.yahoo.com/quote/GC=F");

    await call(bar, "Set", 0, "linkCrypto", "exchange");
    await openCard("BTC");
    await expect.poll(() => button().textContent()).toBe("Open The exchange's trade page ↗");
  });

  it("opens my own address with the symbol put in, and refuses one that is no web address", async () => {
    await call(bar, "Set", 0, "linkIndex", "custom");
    await openCard("SPX");
    // No address typed yet: no button.
    await expect.poll(() => button().isHidden()).toBe(true);
    await call(bar, "Set", 0, "linkIndexURL", "https://charts.example.test/{SYM}?s={sym}");
    await openCard("NDX");
    await expect.poll(() => button().textContent()).toBe("Open my page ↗");
    await button().click();
    await expect.poll(async () => (await recorded()).opened.at(-1)).toBe("https://charts.example.test/NDX?s=ndx");

    const before = (await recorded()).opened.length;
    await call(bar, "Set", 0, "linkIndexURL", "javascript:alert('{SYM}')");
    await openCard("SPX");
    await expect.poll(() => button().textContent()).toBe("Open my page ↗");
    await button().click();
    // The card closes; nothing is opened.
    await expect.poll(cardVisible).toBe(false);
    expect((await recorded()).opened.length).toBe(before);
  });

  it("hands the symbol to the trading program and says so on the card", async () => {
    await call(bar, "Set", 0, "linkCrypto", "hts");
    // No program chosen: no button.
    await openCard("ETH");
    await expect.poll(() => button().isHidden()).toBe(true);

    await call(bar, "harness.openDialog", "/opt/hero/hero4.bin");
    await call(bar, "PickHTS");
    await openCard("ETH");
    await expect.poll(() => button().textContent()).toBe("Open in hero4 →");
    expect(await card.locator(".sent").isHidden()).toBe(true);
    await button().click();
    await expect.poll(() => card.textContent(".sent")).toBe("ETH copied — paste it in hero4");
    expect(await card.getAttribute(".sent", "role")).toBe("status");
    // In the button's place.
    expect(await button().isHidden()).toBe(true);
    let rec = await recorded();
    expect(rec.clipboard).toBe("ETH");
    expect(rec.started).toEqual([{ path: "/opt/hero/hero4.bin", args: [] }]);
    expect(await cardVisible()).toBe(false);

    // Running now: its window is brought to the front instead.
    await call(bar, "harness.processImage", 4242, "/opt/hero/hero4.bin");
    await call(bar, "harness.topWindows", [{ handle: 77, pid: 4242, title: "Hero 4" }]);
    await openCard("BTC");
    // The next symbol clears the last confirmation.
    expect(await card.locator(".sent").isHidden()).toBe(true);
    await expect.poll(() => button().textContent()).toBe("Open in hero4 →");
    await button().click();
    await expect.poll(() => card.textContent(".sent")).toBe("BTC copied — paste it in hero4");
    rec = await recorded();
    expect(rec.clipboard).toBe("BTC");
    expect(rec.activated).toEqual([77]);
    expect(rec.started.length).toBe(1);
  });
});
