// The report's prices after an alert fired, read from a symbol's history.
import { describe, expect, it } from "vitest";
import { afterText, atText, changeOf, priceAfter, priceAfterCsv, priceAt, readPoints, type PastSeries } from "../../src/studio/price_after";
import { eventsOf, toCsv } from "../../src/studio/report";

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;
const NOW = Date.UTC(2027, 0, 15, 12, 0);

// 5-minute closes over the last day: 100 at the oldest, one more each candle.
function day(): [number, number][] {
  const out: [number, number][] = [];
  const first = Math.floor(NOW / (5 * MIN)) * 5 * MIN - 287 * 5 * MIN;
  for (let i = 0; i < 288; i++) out.push([first + i * 5 * MIN, 100 + i]);
  return out;
}
// Daily closes of the last 30 days, ending yesterday: 1000 + the day's number.
function year(): [number, number][] {
  const today = Math.floor(NOW / DAY) * DAY;
  return Array.from({ length: 30 }, (_, i) => [today - (30 - i) * DAY, 1000 + i] as [number, number]);
}

describe("the price at a moment", () => {
  const s: PastSeries = { day: day(), year: year() };
  it.each([
    ["an hour ago: its 5-minute close", NOW - HOUR, 100 + 275],
    ["inside a bucket: that bucket's close", NOW - HOUR + 2 * MIN, 100 + 275],
    ["the future", NOW + MIN, null],
    ["before the day's reach: none, unless a day's close will do", NOW - 3 * DAY, null],
  ] as const)("%s", (_, t, want) => {
    expect(priceAt(s, t, NOW)).toBe(want);
  });
  it.each([
    ["a day that is over: that day's close", NOW - 3 * DAY, 1000 + 27],
    ["today is not over", Math.floor(NOW / DAY) * DAY + MIN, null],
    ["before the year's reach", NOW - 40 * DAY, null],
  ] as const)("where a day's close will do: %s", (_, t, want) => {
    expect(priceAt({ day: [], year: year() }, t, NOW, true)).toBe(want);
  });

  it("takes no 5-minute close across a gap", () => {
    const gappy: PastSeries = { day: day().filter(([t]) => t < NOW - 3 * HOUR || t > NOW - HOUR), year: [] };
    expect(priceAt(gappy, NOW - 2 * HOUR, NOW)).toBeNull();
  });
});

describe("the prices after an alert", () => {
  const s: PastSeries = { day: day(), year: year() };
  it("gives 1 and 4 hours later, and a dash where the history does not reach", () => {
    const p = priceAfter(s, NOW - 5 * HOUR, 0, NOW);
    expect(p.at).toBe(100 + 227);
    expect(p.after).toEqual([100 + 239, 100 + 275, null]);
    expect(atText(p)).toBe("327");
    expect(afterText(p, 0)).toBe("339 (+3.67%)");
    expect(afterText(p, 2)).toBe("—");
  });
  it("measures from the price the record gave", () => {
    const p = priceAfter(s, NOW - 60 * HOUR, 500, NOW);
    expect(p.at).toBe(500);
    // An hour later is out of the 5-minute reach; the day after has its daily close.
    expect(p.after).toEqual([null, null, 1000 + 29]);  // yesterday's close
    expect(afterText(p, 2)).toBe("1,029 (+105.80%)");
    expect(changeOf(500, 250)).toBe(-50);
    expect(afterText({ at: 200, after: [100, null, null] }, 0)).toBe("100 (−50.00%)");
  });
  it("reads only finite positive pairs, oldest first", () => {
    expect(readPoints({ points: [[3, 1], [1, 2], ["x", 3], [2, -1], [4]] })).toEqual([[1, 2], [3, 1]]);
    expect(readPoints(null)).toEqual([]);
  });
  it("fills the CSV's price columns", () => {
    const p = priceAfter(s, NOW - 5 * HOUR, 0, NOW);
    expect(priceAfterCsv(p)).toEqual(["327", "339", "3.67", "375", "14.68", "—", "—"]);
    const events = eventsOf([
      { time: new Date(NOW - 5 * HOUR).toISOString(), mk: "CR", ccy: "USD", deck: "D", sym: "BTC", price: 0, cond: "up", value: 1, grade: 2, ch: "" },
    ]);
    const line = toCsv(events, () => priceAfterCsv(p)).split("\r\n")[1];
    expect(line.endsWith(`"0","0","327","339","3.67","375","14.68","—","—"`)).toBe(true);
  });
});
