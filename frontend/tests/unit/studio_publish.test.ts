import { describe, expect, it } from "vitest";
import { firstStartDoc } from "../../src/studio/doc";
import { addTicker, placeDeck } from "../../src/studio/edits";
import { buildSlots, publishedAlert, wantedMarkets } from "../../src/studio/publish";
import { coin, comp, ctx, deck, doc, LEAD } from "./studio_fixture";

const ROWS = [coin("BTC", 900, 1), coin("ETH", 800, 2), coin("SOL", 300, 3)];

describe("the six published slots", () => {
  it("a first start publishes six empty slots", () => {
    const slots = buildSlots(firstStartDoc(), ctx(ROWS, []));
    expect(slots.map((s) => s.line)).toEqual([1, 2, 3, 4, 5, 6]);
    for (const s of slots) expect(s).toMatchObject({ name: "", mk: "", syms: [], parts: [], names: {}, alerts: [], both: false });
  });

  it("a ranking deck on line 2 publishes a rule part and its current result", () => {
    const d = doc([LEAD], [deck("d1", ["c1"], { nm: "Movers" })], [null, "d1", null]);
    const slot = buildSlots(d, ctx(ROWS, ["Coinbase"]))[1];
    expect(slot).toMatchObject({ line: 2, name: "Movers", mk: "CR", both: false });
    expect(slot.syms).toEqual(["BTC@Coinbase/USD", "ETH@Coinbase/USD", "SOL@Coinbase/USD"]);
    expect(slot.parts).toEqual([
      { syms: [], rule: { by: "amt", n: 10, conds: [], skip: [], cat: "All", stable: false, set: "USD", ex: "Coinbase" }, news: null },
    ]);
  });

  it("the same deck with Coinbase not chosen publishes an empty syms part", () => {
    const d = doc([LEAD], [deck("d1", ["c1"])], [null, "d1", null]);
    const slot = buildSlots(d, ctx(ROWS, []))[1];
    expect(slot.syms).toEqual([]);
    expect(slot.parts).toEqual([{ syms: [], rule: null, news: null }]);
  });

  it("rules publish their conditions as numbers, an empty top as -1, Include as stable", () => {
    const rule = comp("c2", { k: "rule", by: "los", n: "", stable: "Include", skip: ["ETH"], conds: [{ m: "chg", op: "≤", v: "-2.5" }, { m: "amt", op: "≥", v: "x" }] });
    const d = doc([rule], [deck("d1", ["c2"], { xsame: "Show both" })], ["d1", null, null]);
    const slot = buildSlots(d, ctx(ROWS, ["Coinbase"]))[0];
    expect(slot.parts[0].rule).toEqual({ by: "los", n: -1, conds: [{ m: "chg", op: "≤", v: -2.5 }, { m: "amt", op: "≥", v: 0 }], skip: ["ETH"], cat: "All", stable: true, set: "USD", ex: "Coinbase" });
    expect(slot.both).toBe(true);
  });

  it("hand-picked crypto parts carry their own result, minus what is set aside", () => {
    const pick = comp("c3", { list: ["DOGE", "ADA"], skip: ["ADA"], ex: "Kraken", set: "EUR" });
    const slot = buildSlots(doc([pick], [deck("d1", ["c3"])], ["d1", null, null]), ctx(ROWS))[0];
    expect(slot.parts).toEqual([{ syms: ["DOGE@Kraken/EUR"], rule: null, news: null }]);
    expect(slot.syms).toEqual(["DOGE@Kraken/EUR"]);
  });

  it("stock decks publish holdings and hand-picked symbols with their market and names; rankings nothing", () => {
    const hold = comp("c4", { mk: "EQ", k: "hold", sel: ["005930", "AAPL"] });
    const pick = comp("c5", { mk: "EQ", k: "pick", list: ["SPY", "ZZZZ"] });
    const lead = comp("c6", { mk: "EQ", k: "lead", by: "cap", n: 5, reg: "All", cty: "All", ex: "All", sec: "All", ind: "All", at: "Both" });
    const d = doc([hold, pick, lead], [deck("d1", ["c4", "c5", "c6"], { mk: "EQ" }), deck("d2", ["c6"], { mk: "EQ" })], ["d1", "d2", null]);
    const [one, two] = buildSlots(d, ctx([], [], true));
    expect(one.syms).toEqual(["005930@KRX", "AAPL@NASDAQ", "SPY@NYSE Arca", "ZZZZ@NASDAQ"]);
    expect(one.names).toEqual({ "005930": "Samsung Elec", AAPL: "Apple", SPY: "SPDR S&P 500 ETF" });
    expect(one.parts).toEqual([]);
    expect(two).toMatchObject({ mk: "EQ", syms: [] });
  });

  it("news decks publish one news part per component", () => {
    const feed = comp("c7", { mk: "NW", k: "feed", list: ["Federal Reserve", "Reuters", "SEC"], skip: ["SEC"], kw: "rate, inflation" });
    const mine = comp("c8", { mk: "NW", k: "nw_mine", list: ["example.org"] });
    const c = ctx([]);
    c.cat.pubs.push({ name: "example.org", short: "example.org", type: "Added by you", lang: "Any", cty: "Any", status: "mine", feed: "https://example.org/rss", topic: "Any", heads: [] });
    const slot = buildSlots(doc([feed, mine], [deck("d1", ["c7", "c8"], { mk: "NW", alerts: [{ who: "*", c: "chg", v: 1 }] })], [null, null, "d1"]), c)[2];
    expect(slot).toMatchObject({ mk: "NW", syms: [], alerts: [] });
    expect(slot.parts).toEqual([
      { syms: [], rule: null, news: { feeds: [{ name: "Federal Reserve", short: "Fed", url: "https://www.federalreserve.gov/feeds/press_all.xml" }, { name: "Reuters", short: "Reuters", url: "" }], kw: "rate, inflation" } },
      { syms: [], rule: null, news: { feeds: [{ name: "example.org", short: "example.org", url: "https://example.org/rss" }], kw: "" } },
    ]);
  });

  it("index decks publish their market and nothing else", () => {
    const ix = comp("c9", { mk: "IX", k: "ix_idx", list: ["KOSPI"] });
    const slot = buildSlots(doc([ix], [deck("d1", ["c9"], { mk: "IX", alerts: [{ who: "*", c: "up", v: 1 }] })], ["d1", null, null]), ctx([]))[0];
    expect(slot).toMatchObject({ mk: "IX", syms: [], parts: [], alerts: [] });
  });

  it("the second ticker's lines are slots 4 to 6", () => {
    let d = doc([LEAD], [deck("d1", ["c1"], { nm: "A" }), deck("d2", ["c1"], { nm: "B" })]);
    d = addTicker(d);
    d = placeDeck(d, "d1", 1, 2);
    d = placeDeck(d, "d2", 0, 0);
    expect(buildSlots(d, ctx(ROWS)).map((s) => s.name)).toEqual(["B", "", "", "", "", "A"]);
    // Putting a deck on a line takes it off its old line; the deck it replaces comes off the bar.
    d = placeDeck(d, "d1", 0, 0);
    expect(buildSlots(d, ctx(ROWS)).map((s) => s.name)).toEqual(["A", "", "", "", "", ""]);
  });
});

describe("published alerts", () => {
  it.each([
    ["fills what is missing", { who: "BTC", c: "up", v: "70000.5" }, { who: "BTC", c: "up", v: 70000.5, grade: 2, freq: "", ch: "", exp: "Never", until: "", made: 0, id: "", off: false }],
    ["a value that is not a number is 0", { who: "*", c: "chg", v: "abc", grade: 3, freq: "Once per hour", ch: "Toast + sound", exp: "After 1 day", until: "", made: 5, id: "a1", off: true }, { who: "*", c: "chg", v: 0, grade: 3, freq: "Once per hour", ch: "Toast + sound", exp: "After 1 day", until: "", made: 5, id: "a1", off: true }],
    ["an empty who is any symbol", { who: "", c: "dn", v: 3 }, { who: "*", v: 3 }],
  ])("%s", (_, alert, want) => expect(publishedAlert(alert)).toMatchObject(want));

  it("go with crypto and stock decks", () => {
    const a = { who: "*", c: "chg", v: 5, grade: 2, id: "a1", made: 9, off: false };
    const d = doc([LEAD], [deck("d1", ["c1"], { alerts: [a] })], ["d1", null, null]);
    expect(buildSlots(d, ctx(ROWS, ["Coinbase"]))[0].alerts).toEqual([publishedAlert(a)]);
  });
});

describe("wanted markets", () => {
  it("are the distinct exchange/settlement pairs of the crypto components", () => {
    const d = doc(
      [LEAD, comp("c2", { ex: "Kraken", set: "EUR" }), comp("c3", {}), comp("c4", { ex: "Upbit", set: "" }), comp("c5", { mk: "EQ", k: "pick", ex: "NYSE", set: "X" })],
      [],
    );
    expect(wantedMarkets(d)).toEqual(["Coinbase/USD", "Kraken/EUR"]);
  });
});
