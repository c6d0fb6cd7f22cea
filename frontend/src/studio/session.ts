// Market-session badges of the ticker lines: crypto runs all the time, US
// stocks follow the New York exchange day, index items their own session.
import type { IndexItem } from "./catalogue";

// New York exchange holidays (full closures), local dates.
const NY_HOLIDAYS = new Set([
  "2025-01-01", "2025-01-09", "2025-01-20", "2025-02-17", "2025-04-18", "2025-05-26", "2025-06-19", "2025-07-04",
  "2025-09-01", "2025-11-27", "2025-12-25",
  "2026-01-01", "2026-01-19", "2026-02-16", "2026-04-03", "2026-05-25", "2026-06-19", "2026-07-03", "2026-09-07",
  "2026-11-26", "2026-12-25",
  "2027-01-01", "2027-01-18", "2027-02-15", "2027-03-26", "2027-05-31", "2027-06-18", "2027-07-05", "2027-09-06",
  "2027-11-25", "2027-12-24",
]);

let nyFormat: Intl.DateTimeFormat | null = null;

// The New York wall clock of an instant: date, weekday (0 = Sunday), minutes after midnight.
export function newYorkClock(at: Date): { date: string; weekday: number; minutes: number } {
  nyFormat ??= new Intl.DateTimeFormat("en-US", {
    timeZone: "America/New_York", year: "numeric", month: "2-digit", day: "2-digit",
    hour: "2-digit", minute: "2-digit", hourCycle: "h23", weekday: "short",
  });
  const part: Record<string, string> = {};
  for (const p of nyFormat.formatToParts(at)) part[p.type] = p.value;
  const weekday = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"].indexOf(part.weekday);
  return { date: `${part.year}-${part.month}-${part.day}`, weekday, minutes: Number(part.hour) * 60 + Number(part.minute) };
}

export function stockSession(at: Date): string {
  const { date, weekday, minutes } = newYorkClock(at);
  if (NY_HOLIDAYS.has(date)) return "○ Holiday · last close";
  if (weekday === 0 || weekday === 6) return "○ Closed · last close";
  if (minutes >= 570 && minutes < 960) return "● Open";
  if (minutes >= 240 && minutes < 570) return "◐ Pre-market";
  if (minutes >= 960 && minutes < 1200) return "◐ After hours";
  return "○ Closed · last close";
}

// Asian items trade 00:00–06:30 UTC, the others 07:00–21:00 UTC, on weekdays.
export function indexOpen(item: Pick<IndexItem, "zone">, at: Date): boolean {
  const day = at.getUTCDay();
  if (day === 0 || day === 6) return false;
  const m = at.getUTCHours() * 60 + at.getUTCMinutes();
  return item.zone === "A" ? m < 390 : m >= 420 && m < 1260;
}

export function indexSession(items: readonly Pick<IndexItem, "zone">[], at: Date): string {
  const open = items.filter((i) => indexOpen(i, at)).length;
  return `${open > 0 ? "●" : "○"} ${open} of ${items.length} open`;
}

export const CRYPTO_SESSION = "● 24/7";
