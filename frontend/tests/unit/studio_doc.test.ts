import { describe, expect, it } from "vitest";
import { firstStartDoc, highestId, loadDoc, newAlertId, serialiseDoc, withAlertIds, type StudioDoc } from "../../src/studio/doc";
import { comp, deck, doc } from "./studio_fixture";

// A document with every kind of thing the page writes.
function fullDoc(): StudioDoc {
  const d = doc(
    [
      comp("c1", { k: "lead", by: "amt", n: 10, stable: "Leave out" }),
      comp("c2", { k: "rule", by: "chg", n: "", conds: [{ m: "chg", op: "≥", v: "1.5" }] }),
      comp("c7", { mk: "EQ", k: "hold", sel: ["AAPL"], skip: ["TSLA"], reg: "Americas", cty: "United States", ex: "All", sec: "All", ind: "All", at: "Stocks" }),
      comp("c8", { mk: "NW", k: "nw_mine", list: ["example.org"], kw: "rate, inflation", imp: true }),
      comp("c9", { mk: "IX", k: "ix_idx", list: ["KOSPI"], reg: "All", cty: "All" }),
    ],
    [
      deck("d1", ["c1", "c2"], { alerts: [{ who: "BTC", c: "up", v: 100000, grade: 3, freq: "Once per hour", ch: "Telegram message", exp: "On a date", until: "2030-01-02", made: 1, id: "a1", off: false }] }),
      deck("d4", ["c7"], { mk: "EQ", xsame: undefined }),
    ],
    [null, "d1", null],
  );
  d.tickers.push({ lines: ["d4", null, null], pos: "Bottom", set: { speed: "2x" } });
  d.hold = { EQ: ["AAPL", "TSLA"], CR: [] };
  d.conn = { brokers: ["Korea Investment"], cr: ["Coinbase", "Kraken"], news: [], ixs: [], ai: [] };
  d.xreq = ["Bitso"];
  d.myFeeds = [{ s: "example.org", short: "example.org", feed: "https://example.org/feed" }];
  d.mk = "NW";
  d.sel = { EQ: "c7", CR: "c2", IX: "c9", NW: "c8" };
  d.deck = { EQ: "d4", CR: "d1", IX: null, NW: null };
  return d;
}

describe("the studio document", () => {
  it.each([
    ["a first start", firstStartDoc()],
    ["a full document", fullDoc()],
  ])("written and read again is the same document: %s", (_, d) => {
    const text = serialiseDoc(d);
    const back = loadDoc(text);
    expect(back.kind).toBe("ok");
    if (back.kind !== "ok") return;
    expect(back.doc).toEqual(JSON.parse(text));
    expect(serialiseDoc(back.doc)).toBe(text);
  });

  it("writes exactly the document keys, in order", () => {
    expect(Object.keys(JSON.parse(serialiseDoc(fullDoc())))).toEqual([
      "comps", "decks", "tickers", "hold", "sel", "deck", "mk", "conn", "xreq", "myFeeds",
    ]);
  });

  it.each(["", "  \n"])("empty text %j is a first start", (text) => expect(loadDoc(text)).toEqual({ kind: "empty" }));

  const good = JSON.parse(serialiseDoc(fullDoc()));
  const broken = (f: (d: typeof good) => void) => {
    const d = structuredClone(good);
    f(d);
    return JSON.stringify(d);
  };
  it.each([
    ["cut-off text", serialiseDoc(fullDoc()).slice(0, 100), "not readable JSON"],
    ["a list", "[]", "not a studio document"],
    ["a foreign object", '{"theme":"dark","windows":[]}', "not a studio document"],
    ["a component of unknown kind", broken((d) => (d.comps[0].k = "magic")), "component 1 has an unknown kind"],
    ["a component without id", broken((d) => delete d.comps[1].id), "component 2 has no valid id"],
    ["a deck whose components are not texts", broken((d) => (d.decks[0].comps = [1])), "deck 1's components"],
    ["an alert that is not an object", broken((d) => (d.decks[0].alerts = ["x"])), "an alert of deck 1"],
    ["a ticker with two lines", broken((d) => (d.tickers[0].lines = [null, null])), "ticker 1 does not have three lines"],
    ["three tickers", broken((d) => d.tickers.push(d.tickers[0])), "one or two tickers"],
    ["an id used twice", broken((d) => (d.comps[1].id = "c1")), "c1 is used twice"],
    ["holdings that are not texts", broken((d) => (d.hold.EQ = [{}])), "stock holdings"],
  ])("%s is refused with a reason", (_, text, reason) => {
    const got = loadDoc(text);
    expect(got.kind).toBe("bad");
    if (got.kind === "bad") expect(got.reason).toContain(reason);
  });

  it("keeps fields it does not know on components", () => {
    const got = loadDoc(broken((d) => (d.comps[0].future = { x: 1 })));
    expect(got.kind === "ok" && (got.doc.comps[0] as unknown as Record<string, unknown>).future).toEqual({ x: 1 });
  });
});

describe("ids", () => {
  it("new ids go above every number used", () => {
    expect(highestId(["c1", "c12", "c3", "d40", "cx"], "c")).toBe(12);
    expect(highestId(["c1", "d2", "d40"], "d")).toBe(40);
    expect(highestId([], "c")).toBe(0);
  });

  it("alert ids are the time and a running counter in base 36", () => {
    const t = Date.UTC(2026, 0, 2);
    const a = newAlertId(t);
    const b = newAlertId(t);
    expect(a).toMatch(new RegExp(`^a${t.toString(36)}[0-9a-z]+$`));
    expect(b).not.toBe(a);
    expect(parseInt(b.slice(1 + t.toString(36).length), 36)).toBe(parseInt(a.slice(1 + t.toString(36).length), 36) + 1);
  });

  it("alerts without id or creation time get both; others are left as they are", () => {
    const decks = [deck("d1", [], { alerts: [{ who: "*", c: "chg", v: 5, id: "a1", made: 7 }, { who: "BTC", c: "up", v: 1 }] })];
    const out = withAlertIds(decks, 1000);
    expect(out[0].alerts[0]).toBe(decks[0].alerts[0]);
    expect(out[0].alerts[1]).toMatchObject({ made: 1000, id: expect.stringMatching(/^a/) });
    expect(withAlertIds(out, 2000)).toBe(out);
  });
});
