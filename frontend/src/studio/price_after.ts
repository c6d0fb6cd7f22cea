// "Price after it fired": the price when an alert fired and 1, 4 and 24
// hours later, read from the symbol's price history (the History operation's
// 5-minute series of the last day and daily series of the last year). Where
// the history does not reach, "—".
import { DASH } from "../style/vocab";
import { numText } from "./report";

export const AFTER_HOURS = [1, 4, 24] as const;

export type Points = readonly (readonly [number, number])[];
export interface PastSeries {
  day: Points;
  year: Points;
}

const HOUR = 3_600_000;
const FIVE_MIN = 300_000;
const DAY = 86_400_000;
// A 5-minute close stands for a moment up to one missed candle after it.
const DAY_SLACK = 2 * FIVE_MIN;

// The series of a History answer as [ms, close] pairs, oldest first.
export function readPoints(data: unknown): Points {
  const pts = typeof data === "object" && data !== null ? (data as { points?: unknown }).points : undefined;
  if (!Array.isArray(pts)) return [];
  const out: [number, number][] = [];
  for (const p of pts) {
    if (!Array.isArray(p) || p.length < 2) continue;
    const t = Number(p[0]);
    const c = Number(p[1]);
    if (Number.isFinite(t) && Number.isFinite(c) && c > 0) out.push([t, c]);
  }
  return out.sort((a, b) => a[0] - b[0]);
}

function lastAtOrBefore(pts: Points, t: number): readonly [number, number] | null {
  let found: readonly [number, number] | null = null;
  for (const p of pts) {
    if (p[0] > t) break;
    found = p;
  }
  return found;
}

// The price at moment t (not after now): the 5-minute close of t's bucket;
// else, when a day's close is near enough (a day later), and t's day is
// over, the close of that day.
export function priceAt(s: PastSeries, t: number, now: number, dayCloseDoes = false): number | null {
  if (t > now) return null;
  const d = lastAtOrBefore(s.day, t);
  if (d && t - d[0] < FIVE_MIN + DAY_SLACK && s.day.length > 0 && s.day[s.day.length - 1][0] + FIVE_MIN + DAY_SLACK >= t)
    return d[1];
  const dayStart = Math.floor(t / DAY) * DAY;
  if (!dayCloseDoes || dayStart + DAY > now) return null;
  const y = s.year.find((p) => p[0] === dayStart);
  return y ? y[1] : null;
}

export interface PriceAfter {
  at: number | null; // the price when it fired
  after: (number | null)[]; // 1, 4 and 24 hours later
}

// firedPrice: the price the alert record gave (0 when it gave none).
export function priceAfter(s: PastSeries, firedAt: number, firedPrice: number, now: number): PriceAfter {
  return {
    at: firedPrice > 0 ? firedPrice : priceAt(s, firedAt, now),
    after: AFTER_HOURS.map((h) => priceAt(s, firedAt + h * HOUR, now, h >= 24)),
  };
}

// The change in percent, two decimals and a sign; null without both prices.
export function changeOf(from: number | null, to: number | null): number | null {
  if (from === null || to === null || from <= 0) return null;
  return ((to - from) / from) * 100;
}

export function percentText(chg: number | null): string {
  if (chg === null) return DASH;
  const sign = chg > 0 ? "+" : chg < 0 ? "−" : "±";
  return `${sign}${Math.abs(chg).toFixed(2)}%`;
}

// "70,500 (+0.57%)", or "—".
export function afterText(p: PriceAfter, i: number): string {
  const to = p.after[i];
  if (to === null) return DASH;
  return `${numText(to)} (${percentText(changeOf(p.at, to))})`;
}

export const atText = (p: PriceAfter) => (p.at === null ? DASH : numText(p.at));

// The CSV's price-after columns: the price at firing, then each later price and its change.
export function priceAfterCsv(p: PriceAfter | undefined): string[] {
  if (!p) return [DASH, DASH, DASH, DASH, DASH, DASH, DASH];
  const out = [p.at === null ? DASH : String(p.at)];
  p.after.forEach((to) => {
    const chg = changeOf(p.at, to);
    out.push(to === null ? DASH : String(to), chg === null ? DASH : chg.toFixed(2));
  });
  return out;
}
