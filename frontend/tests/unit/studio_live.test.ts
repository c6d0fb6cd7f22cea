import { describe, expect, it } from "vitest";
import { mergeMarket, mergeNews, mergeStocks, pollOnce, type Source } from "../../src/studio/live";
import type { Catalogue } from "../../src/studio/rules";
import { catalogue, coin } from "./studio_fixture";

const row = (s: string, px: number, chg = 1.23456, amt = 12.345) => ({ s, nm: s + " coin", px, chg, amt, cat: "", ex: "Kraken", set: "EUR" });

describe("live data replacing the samples", () => {
  it("market rows replace the crypto list whole, rounded", () => {
    const cat = catalogue([coin("BTC", 1, 1)]);
    const next = mergeMarket(cat, [row("ETH", 3000), row("USDT", 1)]);
    expect(next.coins).toEqual([
      { s: "ETH", nm: "ETH coin", cat: "Layer 1", px: 3000, chg: 1.23, amt: 12.3, ex: "Kraken", set: "EUR", live: true },
      { s: "USDT", nm: "USDT coin", cat: "Stablecoins", px: 1, chg: 1.23, amt: 12.3, ex: "Kraken", set: "EUR", live: true },
    ]);
    expect(next.rev).toBe(cat.rev + 1);
    expect(mergeMarket(next, [row("ETH", 3000), row("USDT", 1)])).toBe(next);
  });

  it.each([
    ["an empty list", []],
    ["not a list", { s: "BTC" }],
    ["rows without symbols", [{ px: 1 }]],
  ])("%s keeps the list", (_, data) => {
    const cat = catalogue([coin("BTC", 1, 1)]);
    expect(mergeMarket(cat, data)).toBe(cat);
  });

  it("stock quotes with a price update their catalogue stock", () => {
    const cat = catalogue([]);
    const next = mergeStocks(cat, [
      { kind: "stock", sym: "AAPL", price: 231.5, chg: 0.456 },
      { kind: "stock", sym: "MSFT", price: 0, chg: 5 },
      { kind: "stock", sym: "NOPE", price: 3, chg: 1 },
    ]);
    expect(next.stocks.find((s) => s.s === "AAPL")).toMatchObject({ px: 231.5, chg: 0.46 });
    expect(next.stocks.find((s) => s.s === "MSFT")).toBe(cat.stocks.find((s) => s.s === "MSFT"));
    expect(mergeStocks(next, [{ sym: "AAPL", price: 231.5, chg: 0.46 }])).toBe(next);
  });

  it("headlines replace a publisher's titles when they differ", () => {
    const cat = catalogue([]);
    const next = mergeNews(cat, [{ name: "SEC", heads: ["<b>One</b>", "Two"] }, { name: "Unknown", heads: ["x"] }]);
    expect(next.pubs.find((p) => p.name === "SEC")!.heads).toEqual(["<b>One</b>", "Two"]);
    expect(mergeNews(next, [{ name: "SEC", heads: ["<b>One</b>", "Two"] }])).toBe(next);
  });

  it("marks what is live; everything else stays a sample", () => {
    const cat = catalogue([coin("BTC", 1, 1)]);
    expect(cat.coins[0].live).toBeFalsy();
    expect(cat.pubs.every((p) => !p.live)).toBe(true);
    const stocks = mergeStocks(cat, [{ sym: "AAPL", price: 231.5, chg: 0.46 }]);
    expect(stocks.stocks.filter((r) => r.live).map((r) => r.s)).toEqual(["AAPL"]);
  });

  it("a feed that failed keeps its samples, marked, with the reason; a later read clears it", () => {
    const cat = catalogue([]);
    const samples = cat.pubs.find((p) => p.name === "SEC")!.heads;
    const failed = mergeNews(cat, [{ name: "SEC", heads: [], err: "HTTP 503" }]);
    expect(failed.pubs.find((p) => p.name === "SEC")).toMatchObject({ heads: samples, live: false, err: "HTTP 503" });
    expect(mergeNews(failed, [{ name: "SEC", heads: [], err: "HTTP 503" }])).toBe(failed);
    const read = mergeNews(failed, [{ name: "SEC", heads: ["Fresh"] }]);
    expect(read.pubs.find((p) => p.name === "SEC")).toMatchObject({ heads: ["Fresh"], live: true, err: undefined });
    // Failing after a good read keeps the live titles and says why they are old.
    const stale = mergeNews(read, [{ name: "SEC", heads: ["Fresh"], err: "timed out" }]);
    expect(stale.pubs.find((p) => p.name === "SEC")).toMatchObject({ heads: ["Fresh"], live: true, err: "timed out" });
  });
});

describe("polling", () => {
  it("stops asking for what the back end does not offer, and keeps old data on failures", async () => {
    let cat: Catalogue = catalogue([coin("BTC", 1, 1)]);
    const asked: string[] = [];
    const missing = new Set<Source>();
    let reported: ReadonlySet<Source> = new Set();
    const deps = {
      call: async (name: string) => {
        asked.push(name);
        if (name === "StudioMarket") return [row("SOL", 150)];
        if (name === "StudioStocks") throw "unknown operation";
        throw "the connection to Tickwell was lost";
      },
      catalogue: () => cat,
      setCatalogue: (c: Catalogue) => (cat = c),
      setMissing: (m: ReadonlySet<Source>) => (reported = m),
    };
    await pollOnce(deps, missing);
    await pollOnce(deps, missing);
    expect(asked).toEqual(["StudioMarket", "StudioStocks", "StudioNews", "StudioMarket", "StudioNews"]);
    expect([...reported]).toEqual(["StudioStocks"]);
    expect(cat.coins.map((c) => c.s)).toEqual(["SOL"]);
  });
});
