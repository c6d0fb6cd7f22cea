import { describe, expect, it } from "vitest";
import { search } from "../../src/studio/search";
import { stockSession, indexSession } from "../../src/studio/session";
import { coin, comp, ctx, deck, doc, LEAD } from "./studio_fixture";

describe("search", () => {
  const coins = Array.from({ length: 30 }, (_, i) => coin(`A${i}`, i, 0));
  const d = doc([LEAD, comp("c2", { list: ["A3"], nm: "Alpha picks" })], [deck("d1", ["c2"], { nm: "Alpha deck", alerts: [{ who: "A3", c: "up", v: 5 }] })]);

  it("lists at most six symbols per market and 40 hits in all", () => {
    const hits = search("a", "All", d, ctx(coins));
    expect(hits.filter((h) => h.kind === "symbol" && h.mk === "CR")).toHaveLength(6);
    expect(hits.length).toBeLessThanOrEqual(40);
    expect(search("e", "All", d, ctx(coins)).length).toBe(40);
  });

  it.each([
    ["Decks", "alpha", [["deck", "Alpha deck"]]],
    ["Components", "alpha", [["comp", "Alpha picks"]]],
    ["Alerts", "crosses", [["alert", "A3 crosses above 5"]]],
    ["Publishers", "fed", [["publisher", "Federal Reserve"]]],
    ["All", "zzzz", []],
  ] as const)("the %s category finds %s", (category, q, want) => {
    expect(search(q, category, d, ctx(coins)).map((h) => [h.kind, h.label])).toEqual(want);
  });

  it("a symbol hit names the component that holds it", () => {
    const hit = search("A3", "Symbols", d, ctx(coins)).find((h) => h.mk === "CR");
    expect(hit).toMatchObject({ label: "A3", comp: "c2", sym: "A3" });
  });
});

describe("session badges", () => {
  it.each([
    ["2026-03-10T14:30:00Z", "● Open"], // 10:30 in New York (daylight time)
    ["2026-03-10T13:29:00Z", "◐ Pre-market"],
    ["2026-03-10T20:30:00Z", "◐ After hours"],
    ["2026-03-11T01:00:00Z", "○ Closed · last close"],
    ["2026-03-14T15:00:00Z", "○ Closed · last close"], // Saturday
    ["2026-12-25T15:00:00Z", "○ Holiday · last close"],
    ["2026-01-15T14:29:00Z", "◐ Pre-market"], // 09:29 in winter time
  ])("New York at %s: %s", (at, badge) => expect(stockSession(new Date(at))).toBe(badge));

  it("counts the index items whose market is open", () => {
    const items = [{ zone: "A" as const }, { zone: "W" as const }, { zone: "W" as const }];
    expect(indexSession(items, new Date("2026-03-10T02:00:00Z"))).toBe("● 1 of 3 open");
    expect(indexSession(items, new Date("2026-03-10T12:00:00Z"))).toBe("● 2 of 3 open");
    expect(indexSession(items, new Date("2026-03-14T12:00:00Z"))).toBe("○ 0 of 3 open");
  });
});
