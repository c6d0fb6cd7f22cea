import { describe, expect, it } from "vitest";
import { compResult, deckKindLabel, deckResult, effective, loopTime, rankOrder, type RuleCtx } from "../../src/studio/rules";
import { coin, comp, ctx, deck, LEAD } from "./studio_fixture";

const syms = (entries: { s: string }[]) => entries.map((e) => e.s);

const ROWS = [
  coin("BTC", 900, 1),
  coin("ETH", 800, -3),
  coin("USDT", 850, 0, { cat: "Stablecoins" }),
  coin("SOL", 300, 7),
  coin("DOGE", 100, -9),
  coin("XRP", 950, 2, { set: "USDT", ex: "Binance" }),
];

describe("ranked crypto components", () => {
  it.each([
    ["most active leaves stablecoins out", {}, ["BTC", "ETH", "SOL", "DOGE"]],
    ["Include keeps them", { stable: "Include" }, ["BTC", "USDT", "ETH", "SOL", "DOGE"]],
    ["the Stablecoins category keeps only them", { cat: "Stablecoins" }, ["USDT"]],
    ["biggest rises", { by: "chg" }, ["SOL", "BTC", "ETH", "DOGE"]],
    ["biggest falls", { by: "los" }, ["DOGE", "ETH", "BTC", "SOL"]],
    ["top 2", { n: 2 }, ["BTC", "ETH"]],
    ["another exchange and settlement", { ex: "Binance", set: "USDT" }, ["XRP"]],
  ])("%s", (_, over, want) => {
    const c = { ...LEAD, ...over };
    expect(syms(compResult(c, ctx(ROWS, ["Coinbase", "Binance"])))).toEqual(want);
  });

  it("bring nothing while their exchange is not chosen", () => {
    expect(compResult(LEAD, ctx(ROWS, []))).toEqual([]);
    expect(compResult({ ...LEAD, ex: "Binance", set: "USDT" }, ctx(ROWS, ["Coinbase"]))).toEqual([]);
  });

  it.each([
    ["change at least 1", [{ m: "chg", op: "≥", v: 1 }], ["BTC", "SOL"]],
    ["change at most -3 (typed as text)", [{ m: "chg", op: "≤", v: "-3" }], ["ETH", "DOGE"]],
    ["both conditions", [{ m: "chg", op: "≥", v: 1 }, { m: "amt", op: "≥", v: 500 }], ["BTC"]],
    ["a measure the rows lack fails", [{ m: "rvol", op: "≥", v: 0 }], []],
    ["an empty value fails", [{ m: "chg", op: "≥", v: "" }], []],
  ])("rules: %s", (_, conds, want) => {
    const c = comp("c2", { k: "rule", by: "amt", n: 10, conds });
    expect(syms(compResult(c, ctx(ROWS)))).toEqual(want);
  });

  it("follow the catalogue: a new revision re-ranks", () => {
    const base = ctx(ROWS);
    expect(syms(compResult(LEAD, base))[0]).toBe("BTC");
    const moved: RuleCtx = { ...base, cat: { ...base.cat, coins: [coin("ETH", 5000, 1), ...ROWS.slice(0, 1)], rev: 2 } };
    expect(syms(compResult(LEAD, moved))).toEqual(["ETH", "BTC"]);
  });
});

describe("rank order", () => {
  const rows = [coin("A", 5, 1), coin("B", 9, 1), coin("C", Number.NaN, 3), coin("D", 5, -2), coin("E", 9, 0)];
  it.each([
    ["amt", ["B", "E", "A", "D", "C"]], // equal figures keep the list's order; no figure goes last
    ["chg", ["C", "A", "B", "E", "D"]],
    ["los", ["D", "E", "A", "B", "C"]],
  ])("by %s", (by, want) => expect(rankOrder(rows, by).map((r) => r.s)).toEqual(want));

  it("keeps rows without a change last when turned round for the losers", () => {
    const some = [coin("X", 1, Number.NaN), coin("Y", 2, 1), coin("Z", 3, 1), coin("W", 4, -1)];
    expect(rankOrder(some, "chg").map((r) => r.s)).toEqual(["Y", "Z", "W", "X"]);
    expect(rankOrder(some, "los").map((r) => r.s)).toEqual(["W", "Y", "Z", "X"]);
  });

  it("is worked out once per list and measure", () => {
    expect(rankOrder(rows, "amt")).toBe(rankOrder(rows, "amt"));
    expect(rankOrder([...rows], "amt")).not.toBe(rankOrder(rows, "amt"));
  });
});

describe("stock components", () => {
  it("ranked ones bring nothing without a broker, and their scope with one", () => {
    const lead = comp("c3", { mk: "EQ", k: "lead", by: "cap", n: 3, reg: "Americas", cty: "United States", ex: "All", sec: "Information Technology", ind: "Semiconductors", at: "Stocks" });
    expect(compResult(lead, ctx([], [], false))).toEqual([]);
    expect(syms(compResult(lead, ctx([], [], true)))).toEqual(["NVDA", "AVGO", "AMD"]);
  });

  it.each([
    ["Korean scope", { reg: "Asia", cty: "Korea", ex: "All" }, "005930"],
    ["ETFs only", { at: "ETFs" }, "SPY"],
    ["an industry", { ind: "Shipbuilding", reg: "All", cty: "All" }, "329180"],
  ])("scope: %s", (_, over, first) => {
    const lead = comp("c4", { mk: "EQ", k: "lead", by: "cap", n: 50, reg: "Americas", cty: "United States", ex: "All", sec: "All", ind: "All", at: "Stocks", ...over });
    expect(syms(compResult(lead, ctx([], [], true)))[0]).toBe(first);
  });

  it("holdings bring their ticks, hand-picked their list, and skip sets symbols aside", () => {
    const hold = comp("c5", { mk: "EQ", k: "hold", sel: ["AAPL", "MSFT"], skip: ["MSFT"] });
    const pick = comp("c6", { mk: "EQ", k: "pick", list: ["TSLA", "NVDA"] });
    expect(syms(compResult(hold, ctx([])))).toEqual(["AAPL", "MSFT"]);
    expect(syms(effective(hold, ctx([])))).toEqual(["AAPL"]);
    expect(syms(effective(pick, ctx([])))).toEqual(["TSLA", "NVDA"]);
  });
});

describe("deck results", () => {
  const coinbase = comp("c1", { list: ["BTC", "ETH"] });
  const binance = comp("c2", { list: ["BTC", "SOL"], ex: "Binance", set: "USDT" });
  const byId = new Map([coinbase, binance].map((c) => [c.id, c]));

  it("merge keeps a coin once; show both keeps one per exchange", () => {
    const merged = deckResult(deck("d1", ["c1", "c2"]), byId, ctx([]));
    expect(merged.entries.map((e) => `${e.s}@${e.ex}`)).toEqual(["BTC@Coinbase", "ETH@Coinbase", "SOL@Binance"]);
    expect(merged.dups).toBe(1);
    const both = deckResult(deck("d1", ["c1", "c2"], { xsame: "Show both" }), byId, ctx([]));
    expect(both.entries.map((e) => `${e.s}@${e.ex}`)).toEqual(["BTC@Coinbase", "ETH@Coinbase", "BTC@Binance", "SOL@Binance"]);
    expect(both.dups).toBe(0);
    expect(both.entries.map((e) => e.ci)).toEqual([0, 0, 1, 1]);
  });

  it("skips components that no longer exist", () => {
    expect(deckResult(deck("d1", ["c9", "c2"]), byId, ctx([])).entries.map((e) => e.s)).toEqual(["BTC", "SOL"]);
  });

  it.each([
    [0, "0:00"],
    [10, "0:22"],
    [30, "1:06"],
    [100, "3:40"],
  ])("a loop of %i symbols takes %s", (n, text) => expect(loopTime(n)).toBe(text));

  it.each([
    ["a ranking makes it refill itself", ["c1", "c3"], "REFILLS ITSELF"],
    ["only holdings", ["c4"], "HOLDINGS"],
    ["hand-picked", ["c1"], "PICKED BY HAND"],
    ["empty", [], "PICKED BY HAND"],
  ])("kind label: %s", (_, comps, label) => {
    const all = new Map(
      [comp("c1", { k: "pick" }), comp("c3", { k: "lead" }), comp("c4", { k: "hold" })].map((c) => [c.id, c]),
    );
    expect(deckKindLabel(deck("d1", comps), all)).toBe(label);
  });

  it("index and news decks have their own labels", () => {
    expect(deckKindLabel(deck("d1", [], { mk: "IX" }), new Map())).toBe("INDICATORS");
    expect(deckKindLabel(deck("d1", [], { mk: "NW" }), new Map())).toBe("NEWS");
  });
});
