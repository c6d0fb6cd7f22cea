import { describe, expect, it } from "vitest";
import {
  bucketLabel, bucketsOf, buildReport, changesOf, condLabel, csvField, CSV_HEADER, DEFAULT_CFG, eventsOf, eventText,
  heatmapOf, historyText, previousRange, rangeOf, readRecords, seriesOf, sessionOf, shade, toCsv,
  type FiredRecord, type ReportCfg,
} from "../../src/studio/report";

// Local-time moments, so the tests hold in any time zone.
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const iso = (ms: number) => new Date(ms).toISOString();

function fired(over: Partial<FiredRecord> = {}): FiredRecord {
  return { time: "2026-03-02T10:15:00Z", mk: "CR", ccy: "USD", deck: "Majors", sym: "BTC", price: 0, cond: "up", value: 70000, grade: 2, ch: "", ...over };
}

describe("a fired alert's text", () => {
  it.each([
    ["a level with its price", fired({ price: 70012.5 }), "crosses above 70,000 USD · at 70,012.5"],
    ["a change, in percent", fired({ cond: "chg", value: 5 }), "moves more than · 24h 5%"],
    ["a stock's change vs the open", fired({ mk: "EQ", cond: "chgo", value: 2.5, ccy: "" }), "moves more than · vs the open 2.5%"],
    ["dollar volume without a currency", fired({ cond: "amt", value: 500, ccy: "" }), "dollar volume above · 24h 500M USD"],
    ["a Korean stock without a currency", fired({ mk: "EQ", sym: "005930", ccy: "", value: 71000 }), "crosses above 71,000 KRW"],
    ["a US stock without a currency", fired({ mk: "EQ", sym: "AAPL", ccy: "", value: 200 }), "crosses above 200 USD"],
    ["an unknown condition: the market's first", fired({ mk: "IX", cond: "zzz", value: 1, ccy: "" }), "crosses above 1 USD"],
    ["up to six decimals", fired({ cond: "dn", value: 0.000123456789 }), "falls below 0.000123 USD"],
    ["no market: crypto", fired({ mk: "", cond: "chg", value: 3 }), "moves more than · 24h 3%"],
  ])("%s", (_, f, want) => {
    expect(eventText(f)).toBe(want);
  });

  it("names conditions from the market's table", () => {
    expect(condLabel("EQ", "chg")).toBe("moves more than · vs previous close");
    expect(condLabel("CR", "chg")).toBe("moves more than · 24h");
    expect(condLabel("NW", "nope")).toBe("crosses above");
  });
});

describe("sessions, by the UTC clock", () => {
  const at = (h: number, m = 0) => Date.UTC(2026, 2, 2, h, m);
  it.each([
    ["CR", at(12, 59), "Outside US hours"],
    ["CR", at(13), "US hours"],
    ["CR", at(20, 59), "US hours"],
    ["CR", at(21), "Outside US hours"],
    ["EQ", at(12, 59), "Pre-market"],
    ["EQ", at(13), "Regular"],
    ["IX", at(19, 59), "Regular"],
    ["EQ", at(20), "After hours"],
  ])("%s at %s is %s", (mk, ms, want) => {
    expect(sessionOf(mk, ms)).toBe(want);
  });
});

describe("reading the records", () => {
  it("takes what has the right type, fills the rest, and leaves out unreadable times", () => {
    const rec = readRecords({
      alerts: [{ time: "2026-03-02T10:15:00Z", sym: "BTC", grade: 7, price: "12" }, "junk", { time: "not a time", sym: "ETH" }],
      changes: [{ time: "2026-03-01T09:00:00Z", sym: "SOL", kind: "in" }, { time: "2026-03-01T09:00:00Z", sym: "XRP", kind: "out" }],
      since: 5,
    });
    expect(rec.since).toBe("");
    const events = eventsOf(rec.alerts);
    expect(events).toHaveLength(1);
    expect(events[0]).toMatchObject({ sym: "BTC", mk: "CR", grade: 2, ch: "On the bar only", text: "crosses above 0 USD" });
    expect(changesOf(rec.changes).map((c) => [c.sym, c.kind])).toEqual([["XRP", "dropped"], ["SOL", "added"]]);
    expect(readRecords(null)).toEqual({ alerts: [], changes: [], since: "", partial: false });
    expect(readRecords({ alerts: [], changes: [], since: "", partial: true }).partial).toBe(true);
    expect(readRecords({ partial: "yes" }).partial).toBe(false);
  });

  it("sorts events newest first; of one second, the later line first", () => {
    const events = eventsOf([
      fired({ time: "2026-03-01T00:00:00Z", sym: "A" }),
      fired({ time: "2026-03-03T00:00:00Z", sym: "C" }),
      fired({ time: "2026-03-02T00:00:00Z", sym: "B1" }),
      fired({ time: "2026-03-02T00:00:00Z", sym: "B2" }),
    ]);
    expect(events.map((e) => e.sym)).toEqual(["C", "B2", "B1", "A"]);
  });

  it("says since when and how much is recorded", () => {
    expect(historyText({ alerts: [fired()], changes: [], since: "2026-03-02T10:15:00+00:00" })).toMatch(/^Recording since March 2026 · 1 alert · 0 deck changes$/);
    expect(historyText({ alerts: [], changes: [], since: "" })).toBe("Nothing recorded yet · 0 alerts · 0 deck changes");
    expect(historyText({ alerts: [fired()], changes: [], since: "2026-03-02T10:15:00+00:00", partial: true })).toMatch(
      /^Recording since March 2026 · 1 alert · 0 deck changes · only the newest records are shown$/,
    );
  });
});

describe("periods", () => {
  // Wednesday 15 April 2026, 14:30 local time.
  const now = local(2026, 4, 15, 14, 30);
  it.each([
    ["This week", "", "", local(2026, 4, 13), now],
    ["This month", "", "", local(2026, 4, 1), now],
    ["This quarter", "", "", local(2026, 4, 1), now],
    ["This year", "", "", local(2026, 1, 1), now],
    ["Last 12 months", "", "", now - 365 * 86_400_000, now],
    ["Custom", "2026-02-01", "2026-02-10", local(2026, 2, 1), local(2026, 2, 10, 23, 59) + 59_999],
    ["Custom", "2026-02-01", "", local(2026, 2, 1), now],
    ["Custom", "", "", -Infinity, now],
  ] as const)("%s from %j to %j", (period, from, to, start, end) => {
    expect(rangeOf({ period, from, to }, now)).toEqual({ start, end });
  });

  it("on a Sunday the week began the Monday before", () => {
    expect(rangeOf({ period: "This week", from: "", to: "" }, local(2026, 4, 19, 23)).start).toBe(local(2026, 4, 13));
  });

  it("the period before has the same length and ends just before", () => {
    expect(previousRange({ start: 1000, end: 1999 })).toEqual({ start: 0, end: 999 });
    expect(previousRange({ start: -Infinity, end: 5 })).toBeNull();
  });
});

describe("buckets", () => {
  it.each([
    ["Year", local(2026, 3, 2), "2026"],
    ["Quarter", local(2026, 7, 1), "2026 Q3"],
    ["Month", local(2026, 3, 1), "Mar 2026"],
    ["Month", local(2009, 12, 1), "Dec 2009"],
    ["Week", local(2026, 3, 2), "Wk Mar 2"],
    ["Day", local(2026, 11, 30), "Nov 30"],
  ] as const)("%s label of %s", (g, start, want) => {
    expect(bucketLabel(start, g)).toBe(want);
  });

  const eventsOn = (days: number[]) => eventsOf(days.map((d) => fired({ time: iso(local(2026, 1, 1) + d * 86_400_000) })));

  it("keeps the last 24 buckets that have events, oldest first, skipping empty ones", () => {
    const days = Array.from({ length: 30 }, (_, i) => i * 2); // every other day
    const buckets = bucketsOf(eventsOn(days), "Day", seriesOf(DEFAULT_CFG));
    expect(buckets).toHaveLength(24);
    expect(buckets[0].label).toBe("Jan 13");
    expect(buckets[23].label).toBe("Feb 28");
    // Labels on every ⌈24 ÷ 12⌉ = 2nd bucket.
    expect(buckets.filter((b) => b.showLabel)).toHaveLength(12);
    expect(buckets.map((b) => b.showLabel).slice(0, 3)).toEqual([true, false, true]);
  });

  it("labels every bucket when there are twelve or fewer", () => {
    const buckets = bucketsOf(eventsOn([0, 0, 1, 5]), "Day", seriesOf(DEFAULT_CFG));
    expect(buckets.map((b) => [b.label, b.total, b.showLabel])).toEqual([
      ["Jan 1", 2, true], ["Jan 2", 1, true], ["Jan 6", 1, true],
    ]);
  });

  it.each([
    ["Bars", "None", "Across markets", ["Alerts"]],
    ["Stacked", "None", "Crypto", ["Grade 1", "Grade 2", "Grade 3"]],
    ["Line", "Market", "Across markets", ["Stocks", "Crypto", "Index"]],
    ["Line", "Market", "Crypto", ["Alerts"]],
    ["Area", "Grade", "Stocks", ["Grade 1", "Grade 2", "Grade 3"]],
  ] as const)("%s split by %s in %s", (chart, split, cat, names) => {
    expect(seriesOf({ chart, split, cat }).map((s) => s.name)).toEqual(names);
  });

  it("counts each series per bucket", () => {
    const events = eventsOf([fired({ grade: 1 }), fired({ grade: 3 }), fired({ grade: 3 })]);
    const [b] = bucketsOf(events, "Month", seriesOf({ ...DEFAULT_CFG, chart: "Stacked" }));
    expect(b.counts).toEqual([1, 0, 2]);
  });

  it("a heatmap puts each alert on its weekday and three-hour block", () => {
    // Monday 2 March 2026 at 01:00 and 23:30, Sunday 8 March at 12:00, local time.
    const events = eventsOf([local(2026, 3, 2, 1), local(2026, 3, 2, 23, 30), local(2026, 3, 8, 12)].map((t) => fired({ time: iso(t) })));
    const grid = heatmapOf(events);
    expect(grid[0][0]).toBe(1);
    expect(grid[0][7]).toBe(1);
    expect(grid[6][4]).toBe(1);
    expect(grid.flat().reduce((a, b) => a + b)).toBe(3);
    expect(shade(0, 4)).toBe(0.08);
    expect(shade(4, 4)).toBe(1);
    expect(shade(2, 4)).toBeCloseTo(0.54);
  });
});

describe("the report", () => {
  const now = local(2026, 4, 15, 12);
  const day = (d: number, h = 12) => iso(local(2026, 4, d, h));
  const events = eventsOf([
    fired({ time: day(14), sym: "BTC", grade: 3, deck: "Majors" }),
    fired({ time: day(14), sym: "BTC", cond: "chg", value: 5, deck: "Majors", ch: "Telegram message" }),
    fired({ time: day(13), sym: "ETH", deck: "Alts" }),
    fired({ time: "2026-04-01T15:00:00Z", sym: "AAPL", mk: "EQ", deck: "Tech", grade: 1 }),
    fired({ time: day(1, 6), sym: "SOL", deck: "Alts" }), // before "This week"
  ]);
  const changes = changesOf([
    { time: day(14), mk: "CR", deck: "Majors", sym: "SOL", kind: "in" },
    { time: day(3), mk: "CR", deck: "Alts", sym: "DOGE", kind: "out" },
  ]);
  const cfg = (patch: Partial<ReportCfg>): ReportCfg => ({ ...DEFAULT_CFG, period: "This month", ...patch });
  const syms = (patch: Partial<ReportCfg>) => buildReport(events, changes, cfg(patch), now).events.map((e) => e.sym);

  it.each([
    ["every market", {}, ["BTC", "BTC", "ETH", "AAPL", "SOL"]],
    ["one market", { cat: "Crypto" }, ["BTC", "BTC", "ETH", "SOL"]],
    ["this week only", { period: "This week" }, ["BTC", "BTC", "ETH"]],
    ["a deck", { deck: "Alts" }, ["ETH", "SOL"]],
    ["a condition", { cond: "moves more than · 24h" }, ["BTC"]],
    ["a part of the symbol in any case", { sym: " t" }, ["BTC", "BTC", "ETH"]],
    ["a grade", { grade: "3" }, ["BTC"]],
    ["a channel", { ch: "On the bar only" }, ["BTC", "ETH", "AAPL", "SOL"]],
    ["a session", { session: "Regular" }, ["AAPL"]],
    ["fired at least twice", { atLeast: 2 }, ["BTC", "BTC"]],
    ["a custom period with only a From date runs to now", { period: "Custom", from: "2026-04-13" }, ["BTC", "BTC", "ETH"]],
    ["a custom period to a day counts that whole day", { period: "Custom", from: "2026-04-13", to: "2026-04-13" }, ["ETH"]],
  ] as const)("filters by %s", (_, patch, want) => {
    expect(syms(patch as Partial<ReportCfg>)).toEqual(want);
  });

  it("tiles count alerts, conditions, symbols, grade 3 and deck changes", () => {
    const r = buildReport(events, changes, cfg({}), now);
    expect(r.tiles).toEqual({ fired: 5, before: null, change: null, conds: 2, symbols: 4, grade3: 1, changes: 2 });
    expect(buildReport(events, changes, cfg({ sections: ["Alert log"] }), now).tiles.changes).toBeNull();
  });

  it("compares with the period before", () => {
    // 13–14 April holds three alerts, 11–12 April none.
    const r = buildReport(events, changes, cfg({ period: "Custom", from: "2026-04-13", to: "2026-04-14", compare: true }), now);
    expect(r.tiles).toMatchObject({ fired: 3, before: 0, change: null });
    const r2 = buildReport(events, changes, cfg({ period: "Custom", from: "2026-04-03", to: "2026-04-14", compare: true }), now);
    // 3–14 April: BTC, BTC, ETH; 22 March – 2 April: AAPL, SOL (1 April).
    expect(r2.tiles).toMatchObject({ fired: 3, before: 2, change: 50 });
  });

  it("ranks the tables by count; By condition ignores Fired at least", () => {
    const r = buildReport(events, changes, cfg({ atLeast: 2 }), now);
    expect(r.byCond).toEqual([
      { cond: "crosses above", fired: 4, symbols: 4 },
      { cond: "moves more than · 24h", fired: 1, symbols: 1 },
    ]);
    expect(r.bySym).toEqual([{ sym: "BTC", mk: "CR", fired: 2, conds: 2 }]);
    expect(r.changes.map((c) => [c.sym, c.kind])).toEqual([["SOL", "added"], ["DOGE", "dropped"]]);
  });

  it("a period without events leaves every table empty", () => {
    const r = buildReport(events, changes, cfg({ period: "Custom", from: "2025-01-01", to: "2025-01-31" }), now);
    expect([r.events, r.byCond, r.bySym, r.changes, r.log].map((t) => t.length)).toEqual([0, 0, 0, 0, 0]);
  });

  it("keeps the latest 30 in the log", () => {
    const many = eventsOf(Array.from({ length: 40 }, (_, i) => fired({ time: iso(local(2026, 4, 1, 0, i)), sym: `S${i}` })));
    const r = buildReport(many, [], cfg({}), now);
    expect(r.log).toHaveLength(30);
    expect(r.log[0].sym).toBe("S39");
    expect(r.tiles.fired).toBe(40);
  });
});

describe("the CSV export", () => {
  it("writes the header and one quoted line per event", () => {
    const events = eventsOf([fired({ deck: 'My "best" deck', ch: "Telegram message", price: 70100, time: "2026-03-02T14:15:00+00:00" })]);
    expect(toCsv(events).split("\r\n")).toEqual([
      CSV_HEADER,
      '"2026-03-02T14:15:00+00:00","CR","My ""best"" deck","BTC","crosses above 70,000 USD · at 70,100","2","Telegram message","US hours","0","0","—","—","—","—","—","—","—"',
      "",
    ]);
    expect(toCsv([])).toBe(CSV_HEADER + "\r\n");
  });

  it.each([
    ["=HYPERLINK(1)", `"'=HYPERLINK(1)"`],
    ["+1", `"'+1"`],
    ["-1", `"'-1"`],
    ["@SUM", `"'@SUM"`],
    ["a=b", `"a=b"`],
    ['say "hi"', `"say ""hi"""`],
  ])("keeps %j as text", (v, want) => {
    expect(csvField(v)).toBe(want);
  });
});
