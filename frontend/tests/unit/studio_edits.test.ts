import { alertCond } from "../../src/studio/vocab";
import { describe, expect, it } from "vitest";
import {
  addHolding, deleteComp, deleteDeck, duplicateComp, editAlert, levelAway, levelProposal, newAlert, valueForCond, newComp, placeDeck,
  removeTicker, addTicker, setCompInDeck, sold, toggleAlert, toggleExchange,
} from "../../src/studio/edits";
import { comp, deck, doc, LEAD } from "./studio_fixture";

describe("new components", () => {
  it.each([
    ["CR", "lead", false, { nm: "Top 10", by: "amt", n: 10, set: "USD", ex: "Coinbase", cat: "All", stable: "Leave out" }],
    ["CR", "rule", false, { nm: "New rule", by: "amt", n: 10, conds: [{ m: "chg", op: "≥", v: 1 }] }],
    ["CR", "hold", false, { nm: "New holdings", sel: [] }],
    ["EQ", "lead", false, { nm: "Top 10", by: "cap", reg: "Americas", cty: "United States", ex: "All", sec: "All", ind: "All", at: "Stocks" }],
    ["EQ", "pick", true, { nm: "New picked by hand", reg: "Asia", cty: "Korea", ex: "All" }],
    ["EQ", "hold", true, { reg: "Americas", cty: "United States" }],
    ["IX", "ix_rate", false, { nm: "New rates & bonds", reg: "All", cty: "All", list: [] }],
    ["NW", "feed", false, { nm: "New checked by us", lang: "English", cty: "All", topic: "Markets & economy", kw: "" }],
    ["NW", "nw_mine", false, { nm: "My feeds", list: [] }],
  ] as const)("%s %s (Korean broker: %s)", (mk, k, korean, want) => {
    expect(newComp("c5", mk, k, korean)).toMatchObject({ id: "c5", mk, k, skip: [], ...want });
  });
});

describe("deleting and duplicating", () => {
  const base = () =>
    doc([LEAD, comp("c2", { k: "hold", sel: ["BTC", "ETH"] })], [deck("d1", ["c1", "c2"]), deck("d2", ["c2"])], ["d1", "d2", null]);

  it("deleting a component takes it out of every deck", () => {
    const d = deleteComp(base(), "c2");
    expect(d.comps.map((c) => c.id)).toEqual(["c1"]);
    expect(d.decks.map((x) => x.comps)).toEqual([["c1"], []]);
  });

  it("deleting a deck empties its line and moves the selection", () => {
    const d0 = { ...base(), deck: { ...base().deck, CR: "d2" } };
    const d = deleteDeck(d0, "d2");
    expect(d.tickers[0].lines).toEqual(["d1", null, null]);
    expect(d.deck.CR).toBe("d1");
  });

  it("a duplicate is named with ' copy' and selected", () => {
    const d = duplicateComp(base(), "c2", "c3");
    expect(d.comps[2]).toMatchObject({ id: "c3", nm: "c2 copy", sel: ["BTC", "ETH"] });
    expect(d.sel.CR).toBe("c3");
  });

  it("a sold symbol leaves the holdings and every holdings component", () => {
    let d = addHolding(addHolding(base(), "CR", "BTC"), "CR", "ETH");
    d = sold(d, "CR", "BTC");
    expect(d.hold.CR).toEqual(["ETH"]);
    expect(d.comps[1].sel).toEqual(["ETH"]);
  });

  it("a deck takes only components of its own market", () => {
    const d = { ...base(), comps: [...base().comps, comp("c9", { mk: "EQ", k: "pick" })] };
    expect(setCompInDeck(d, "d2", "c9", true)).toBe(d);
    expect(setCompInDeck(d, "d2", "c1", true).decks[1].comps).toEqual(["c2", "c1"]);
  });

  it("the second ticker can be removed, the first cannot", () => {
    let d = placeDeck(addTicker(base()), "d2", 1, 0);
    expect(d.tickers[0].lines).toEqual(["d1", null, null]);
    expect(removeTicker(d, 0)).toBe(d);
    d = removeTicker(d, 1);
    expect(d.tickers).toHaveLength(1);
  });
});

describe("alerts", () => {
  const withAlert = () => doc([LEAD], [deck("d1", ["c1"], { alerts: [{ ...newAlert("CR", 2, 1000), off: false }] })]);

  it("a new alert starts switched off with the grade's frequency", () => {
    expect(newAlert("CR", 1, 1000)).toMatchObject({ who: "*", c: "chg", grade: 1, freq: "Every time", off: true, made: 1000, exp: "Never" });
  });

  it("changing the grade to 3 sets once per hour and switches it off", () => {
    const d = editAlert(withAlert(), "d1", 0, { grade: 3 });
    expect(d.decks[0].alerts[0]).toMatchObject({ grade: 3, freq: "Once per hour", off: true });
  });

  it("any change switches it off; turning on and off toggles", () => {
    let d = editAlert(withAlert(), "d1", 0, { v: 9 });
    expect(d.decks[0].alerts[0]).toMatchObject({ v: 9, off: true, freq: "Once per 15 min" });
    d = toggleAlert(d, "d1", 0);
    expect(d.decks[0].alerts[0].off).toBe(false);
  });

  it.each([
    [{ s: "BTC", px: 97000 }, "up", { who: "BTC", v: 98000 }],
    [{ s: "BTC", px: 97000 }, "dn", { who: "BTC", v: 96000 }],
    [{ s: "BTC", px: 82846 }, "up", { who: "BTC", v: 83700 }],
    [{ s: "BTC", px: 82846 }, "dn", { who: "BTC", v: 82000 }],
    [{ s: "XRP", px: 1.39 }, "up", { who: "XRP", v: 1.41 }],
    [{ s: "XRP", px: 1.39 }, "dn", { who: "XRP", v: 1.37 }],
    [{ s: "PEPE", px: 0.0000201 }, "up", { who: "PEPE", v: 0.0000204 }],
    [{ s: "PEPE", px: 0.0000201 }, "dn", { who: "PEPE", v: 0.0000198 }],
    [{ s: "X", px: 0 }, "up", { who: "X", v: 0 }],
    [undefined, "up", {}],
  ])("a level on %j for %s lies a step beyond the price", (first, c, want) => expect(levelProposal(first, c)).toEqual(want));

  it("a proposed level never holds at once, whatever the price", () => {
    for (let px = 0.00001; px < 1e7; px *= 1.37) {
      expect(levelAway(px, "up")).toBeGreaterThan(px);
      expect(levelAway(px, "dn")).toBeLessThan(px);
    }
  });

  const UP = alertCond("CR", "up"), DN = alertCond("CR", "dn"), CHG = alertCond("CR", "chg"), AMT = alertCond("CR", "amt");
  it.each([
    ["crosses above, from 5", UP, 66543, 5, 67300],
    ["falls below, from 5", DN, 66543, 5, 65800],
    ["crosses above without a price keeps the value", UP, undefined, 5, 5],
    ["moves more than, from a level", CHG, 66543, 67300, 5],
    ["moves more than · vs the open (stocks)", alertCond("EQ", "chgo"), 180, 190, 5],
    ["dollar volume keeps the value", AMT, 66543, 12, 12],
  ])("a changed condition brings its value: %s", (_, cond, px, was, want) => expect(valueForCond(cond, px, was)).toBe(want));
});

describe("chosen exchanges", () => {
  it("at most the limit; unticking frees a place", () => {
    let d = doc([], []);
    d = { ...d, conn: { ...d.conn, cr: [] } };
    for (const ex of ["A", "B", "C"]) d = toggleExchange(d, ex, 2);
    expect(d.conn.cr).toEqual(["A", "B"]);
    d = toggleExchange(toggleExchange(d, "A", 2), "C", 2);
    expect(d.conn.cr).toEqual(["B", "C"]);
  });
});
