// The report's arithmetic, apart from the page: the records ReportData
// returns turned into events, the period and its filters, the tiles, the
// chart's buckets and series, the tables and the CSV export. Periods, buckets
// and the heatmap follow the local clock; sessions follow UTC, as the
// markets' own hours are fixed in UTC here.
import { ALERT_CONDS, type AlertCond } from "./vocab";

// ---- the records ------------------------------------------------------------

export interface FiredRecord {
  time: string;
  mk: string;
  ccy: string;
  deck: string;
  sym: string;
  price: number;
  cond: string;
  value: number;
  grade: number;
  ch: string;
}

export interface ChangeRecord {
  time: string;
  mk: string;
  deck: string;
  sym: string;
  kind: string;
}

export interface ReportRecords {
  alerts: FiredRecord[];
  changes: ChangeRecord[];
  since: string;
  // The back end read only the newest part of a log that grew too long; the
  // records before it are left out.
  partial?: boolean;
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const objects = (v: unknown) => (Array.isArray(v) ? v.filter(isObj) : []);

// What ReportData returned, read leniently: a member of the wrong type
// counts as missing.
export function readRecords(data: unknown): ReportRecords {
  const o = isObj(data) ? data : {};
  return {
    alerts: objects(o.alerts).map((a) => ({
      time: text(a.time), mk: text(a.mk), ccy: text(a.ccy), deck: text(a.deck), sym: text(a.sym), price: num(a.price),
      cond: text(a.cond), value: num(a.value), grade: num(a.grade), ch: text(a.ch),
    })),
    changes: objects(o.changes).map((c) => ({ time: text(c.time), mk: text(c.mk), deck: text(c.deck), sym: text(c.sym), kind: text(c.kind) })),
    since: text(o.since),
    partial: o.partial === true,
  };
}

// Alerts the page heard of by their "alert" event, laid over the records the
// log gave. The event comes as the alert fires; its record is written to the
// log only once the alert is delivered, which may take seconds: until a
// read of the log has it, the heard record stands in for it. Returns the
// records to show and the heard ones the log does not have yet.
export function withHeardAlerts(rec: ReportRecords, heard: readonly FiredRecord[]): { rec: ReportRecords; heard: FiredRecord[] } {
  const same = (a: FiredRecord, b: FiredRecord) =>
    a.time === b.time && a.sym === b.sym && a.deck === b.deck && a.cond === b.cond && a.value === b.value;
  const waiting = heard.filter((h) => !rec.alerts.some((a) => same(a, h)));
  if (waiting.length === 0) return { rec, heard: waiting };
  const first = waiting.reduce((t, h) => (h.time < t ? h.time : t), waiting[0].time);
  return { rec: { ...rec, alerts: [...rec.alerts, ...waiting], since: rec.since && rec.since < first ? rec.since : first }, heard: waiting };
}

// The record an "alert" event carries; null for anything else, and for the
// settings page's test alert, which the log leaves out too.
export function heardAlert(data: unknown): FiredRecord | null {
  if (!isObj(data)) return null;
  const [f] = readRecords({ alerts: [data] }).alerts;
  return f && f.time && f.sym && f.sym !== "TEST" ? f : null;
}

// ---- events --------------------------------------------------------------------

export interface ReportEvent {
  at: number; // ms since the epoch
  time: string; // the record's own time text
  mk: string;
  deck: string;
  sym: string;
  cond: string; // the condition's label
  text: string;
  grade: number;
  ch: string;
  session: string;
  price: number; // the price the record gave when it fired; 0 when none
}

export interface ChangeEvent {
  at: number;
  mk: string;
  deck: string;
  sym: string;
  kind: "added" | "dropped";
}

export const BAR_ONLY = "On the bar only";

const numberText = new Intl.NumberFormat("en-US", { maximumFractionDigits: 6 });
export const numText = (n: number) => numberText.format(n);

function condTable(mk: string): readonly AlertCond[] {
  return mk === "EQ" || mk === "IX" ? ALERT_CONDS[mk] : ALERT_CONDS.CR;
}

// The condition's label; the market's first condition for a code it does not know.
export function condLabel(mk: string, code: string): string {
  const table = condTable(mk);
  return (table.find((c) => c.id === code) ?? table[0]).label;
}

// The value's unit written after it: "%" and "M USD" close up, a currency after a space.
export function unitText(f: Pick<FiredRecord, "mk" | "cond" | "ccy" | "sym">): string {
  if (f.cond === "chg" || f.cond === "chgo") return "%";
  const ccy = f.ccy || (f.mk === "EQ" && /^\d{6}$/.test(f.sym) ? "KRW" : "USD");
  return f.cond === "amt" ? `M ${ccy}` : ` ${ccy}`;
}

export function eventText(f: FiredRecord): string {
  const mk = f.mk || "CR";
  const base = `${condLabel(mk, f.cond)} ${numText(f.value)}${unitText({ ...f, mk })}`;
  return f.price ? `${base} · at ${numText(f.price)}` : base;
}

// The session of a moment, by the UTC clock: crypto knows US hours only.
export function sessionOf(mk: string, at: number): string {
  const d = new Date(at);
  const h = d.getUTCHours() + d.getUTCMinutes() / 60;
  if (mk === "CR") return h >= 13 && h < 21 ? "US hours" : "Outside US hours";
  return h < 13 ? "Pre-market" : h < 20 ? "Regular" : "After hours";
}

export const SESSIONS: Readonly<Record<"CR" | "other", readonly string[]>> = {
  CR: ["US hours", "Outside US hours"],
  other: ["Pre-market", "Regular", "After hours"],
};

// Newest first. The logs are appended in time order, so of two records of
// the same second the later line is the newer.
function newestFirst<T extends { at: number }>(items: T[]): T[] {
  return items
    .map((t, i) => ({ t, i }))
    .sort((a, b) => b.t.at - a.t.at || b.i - a.i)
    .map((x) => x.t);
}

// Fired records as report events, newest first; a record without a readable time is left out.
export function eventsOf(alerts: readonly FiredRecord[]): ReportEvent[] {
  const out: ReportEvent[] = [];
  for (const f of alerts) {
    const at = Date.parse(f.time);
    if (Number.isNaN(at)) continue;
    const mk = f.mk || "CR";
    out.push({
      at, time: f.time, mk, deck: f.deck, sym: f.sym, cond: condLabel(mk, f.cond), text: eventText(f),
      grade: f.grade >= 1 && f.grade <= 3 ? Math.round(f.grade) : 2, ch: f.ch || BAR_ONLY, session: sessionOf(mk, at),
      price: f.price,
    });
  }
  return newestFirst(out);
}

export function changesOf(changes: readonly ChangeRecord[]): ChangeEvent[] {
  const out: ChangeEvent[] = [];
  for (const c of changes) {
    const at = Date.parse(c.time);
    if (Number.isNaN(at)) continue;
    out.push({ at, mk: c.mk || "CR", deck: c.deck, sym: c.sym, kind: c.kind === "in" ? "added" : "dropped" });
  }
  return newestFirst(out);
}

// ---- what goes in ----------------------------------------------------------------

export const CATEGORIES = ["Stocks", "Crypto", "Index", "Across markets"] as const;
export type Category = (typeof CATEGORIES)[number];
const CATEGORY_MARKETS: Readonly<Record<Category, readonly string[]>> = {
  Stocks: ["EQ"], Crypto: ["CR"], Index: ["IX"], "Across markets": ["EQ", "CR", "IX"],
};
export const marketsOf = (c: Category) => CATEGORY_MARKETS[c];

export const SECTIONS = ["Alert log", "By condition", "By symbol", "Deck changes", "Price after it fired"] as const;
export type Section = (typeof SECTIONS)[number];
export const PRICE_SECTION: Section = "Price after it fired";

export const PERIODS = ["This week", "This month", "This quarter", "This year", "Last 12 months", "Custom"] as const;
export type Period = (typeof PERIODS)[number];

export const GROUPS = ["Day", "Week", "Month", "Quarter", "Year"] as const;
export type Group = (typeof GROUPS)[number];

export const CHARTS = ["Bars", "Line", "Area", "Stacked", "Heatmap"] as const;
export type ChartKind = (typeof CHARTS)[number];
export const SPLITS = ["None", "Market", "Grade"] as const;
export type Split = (typeof SPLITS)[number];

export const ANY = "";

export interface ReportCfg {
  name: string;
  cat: Category;
  sections: Section[];
  period: Period;
  from: string; // yyyy-mm-dd, custom periods only
  to: string;
  group: Group;
  compare: boolean;
  deck: string; // ANY, or the deck's name
  cond: string; // ANY, or a condition label
  sym: string; // a part of the symbol, any case
  grade: string; // ANY, "1", "2", "3"
  ch: string;
  session: string;
  atLeast: number;
  chart: ChartKind;
  split: Split;
}

export const DEFAULT_CFG: ReportCfg = {
  name: "Report", cat: "Across markets", sections: [...SECTIONS], period: "Last 12 months", from: "", to: "", group: "Month",
  compare: false, deck: ANY, cond: ANY, sym: "", grade: ANY, ch: ANY, session: ANY, atLeast: 1, chart: "Bars", split: "None",
};

const preset = (name: string, patch: Partial<ReportCfg>): ReportCfg => ({ ...DEFAULT_CFG, name, ...patch });

export const PRESETS: readonly ReportCfg[] = [
  preset("Alert review · 12 months", { sections: ["Alert log", "By condition", "By symbol"] }),
  preset("Monthly deck changes", { sections: ["Deck changes"], group: "Month" }),
  preset("Crypto alert review", { cat: "Crypto", period: "This quarter", group: "Week", split: "Grade", chart: "Stacked" }),
  preset("What fired at night", { chart: "Heatmap", sections: ["Alert log", "By symbol"] }),
  preset("Index levels crossed", { cat: "Index", sections: ["Alert log", "By condition"], chart: "Line" }),
  preset("Year in review", { period: "This year", group: "Month", compare: true }),
];

// The name a report saved under a category gets.
export const savedName = (c: Category) => `My ${c.toLowerCase()} report`;

// ---- periods ----------------------------------------------------------------------

export interface Range {
  start: number; // ms, inclusive; -Infinity for "from the first record"
  end: number; // ms, inclusive
}

const DAY = 86_400_000;

function localDate(ymd: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(ymd);
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(d.getTime()) ? null : d;
}

// Monday 00:00 of the week that holds the moment, local time.
function mondayOf(d: Date): Date {
  const back = (d.getDay() + 6) % 7;
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - back);
}

export function rangeOf(cfg: Pick<ReportCfg, "period" | "from" | "to">, now: number): Range {
  const d = new Date(now);
  const y = d.getFullYear();
  switch (cfg.period) {
    case "This week":
      return { start: mondayOf(d).getTime(), end: now };
    case "This month":
      return { start: new Date(y, d.getMonth(), 1).getTime(), end: now };
    case "This quarter":
      return { start: new Date(y, d.getMonth() - (d.getMonth() % 3), 1).getTime(), end: now };
    case "This year":
      return { start: new Date(y, 0, 1).getTime(), end: now };
    case "Last 12 months":
      return { start: now - 365 * DAY, end: now };
    case "Custom": {
      const from = localDate(cfg.from);
      const to = localDate(cfg.to);
      // "To" counts to the end of its day; without it the period runs to now.
      const end = to ? new Date(to.getFullYear(), to.getMonth(), to.getDate(), 23, 59, 59, 999).getTime() : now;
      return { start: from ? from.getTime() : -Infinity, end };
    }
  }
}

// A period of the same length just before; none for a period without a start.
export function previousRange(r: Range): Range | null {
  if (!Number.isFinite(r.start)) return null;
  const len = r.end - r.start + 1;
  return { start: r.start - len, end: r.start - 1 };
}

const inRange = (at: number, r: Range) => at >= r.start && at <= r.end;

// ---- filters -----------------------------------------------------------------------

type EventFilter = Pick<ReportCfg, "cat" | "deck" | "cond" | "sym" | "grade" | "ch" | "session">;

export function matches(e: ReportEvent, f: EventFilter): boolean {
  if (!marketsOf(f.cat).includes(e.mk)) return false;
  if (f.deck !== ANY && e.deck !== f.deck) return false;
  if (f.cond !== ANY && e.cond !== f.cond) return false;
  if (f.sym.trim() && !e.sym.toLowerCase().includes(f.sym.trim().toLowerCase())) return false;
  if (f.grade !== ANY && String(e.grade) !== f.grade) return false;
  if (f.ch !== ANY && e.ch !== f.ch) return false;
  if (f.session !== ANY && e.session !== f.session) return false;
  return true;
}

const symKey = (e: { mk: string; sym: string }) => `${e.mk}|${e.sym}`;

// Only the events of symbols that fired at least n times among them.
export function firedAtLeast(events: readonly ReportEvent[], n: number): ReportEvent[] {
  if (!(n > 1)) return [...events];
  const counts = new Map<string, number>();
  for (const e of events) counts.set(symKey(e), (counts.get(symKey(e)) ?? 0) + 1);
  return events.filter((e) => (counts.get(symKey(e)) ?? 0) >= n);
}

// The events in a range that pass every filter but "Fired at least".
const passing = (events: readonly ReportEvent[], cfg: ReportCfg, r: Range) => events.filter((e) => inRange(e.at, r) && matches(e, cfg));

export function changesIn(changes: readonly ChangeEvent[], cfg: ReportCfg, r: Range): ChangeEvent[] {
  const needle = cfg.sym.trim().toLowerCase();
  return changes.filter(
    (c) =>
      inRange(c.at, r) && marketsOf(cfg.cat).includes(c.mk) && (cfg.deck === ANY || c.deck === cfg.deck) && (!needle || c.sym.toLowerCase().includes(needle)),
  );
}

// ---- buckets ------------------------------------------------------------------------

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// The start of the bucket that holds the moment, local time.
export function bucketStart(at: number, g: Group): number {
  const d = new Date(at);
  const y = d.getFullYear();
  const m = d.getMonth();
  switch (g) {
    case "Day":
      return new Date(y, m, d.getDate()).getTime();
    case "Week":
      return mondayOf(d).getTime();
    case "Month":
      return new Date(y, m, 1).getTime();
    case "Quarter":
      return new Date(y, m - (m % 3), 1).getTime();
    case "Year":
      return new Date(y, 0, 1).getTime();
  }
}

export function bucketLabel(start: number, g: Group): string {
  const d = new Date(start);
  const y = d.getFullYear();
  const mon = MONTHS[d.getMonth()];
  switch (g) {
    case "Year":
      return String(y);
    case "Quarter":
      return `${y} Q${Math.floor(d.getMonth() / 3) + 1}`;
    case "Month":
      return `${mon} ${y}`;
    case "Week":
      return `Wk ${mon} ${d.getDate()}`;
    case "Day":
      return `${mon} ${d.getDate()}`;
  }
}

export interface Series {
  name: string;
  test(e: ReportEvent): boolean;
}

const MARKET_NAMES: Readonly<Record<string, string>> = { EQ: "Stocks", CR: "Crypto", IX: "Index" };

// The chart's series: a split by market only across markets; "Stacked" with
// no split splits by grade.
export function seriesOf(cfg: Pick<ReportCfg, "cat" | "split" | "chart">): Series[] {
  let split = cfg.split;
  if (split === "Market" && cfg.cat !== "Across markets") split = "None";
  if (split === "None" && cfg.chart === "Stacked") split = "Grade";
  if (split === "Grade") return [1, 2, 3].map((g) => ({ name: `Grade ${g}`, test: (e) => e.grade === g }));
  if (split === "Market") return marketsOf(cfg.cat).map((mk) => ({ name: MARKET_NAMES[mk], test: (e) => e.mk === mk }));
  return [{ name: "Alerts", test: () => true }];
}

export interface Bucket {
  start: number;
  label: string;
  showLabel: boolean;
  counts: number[]; // per series
  total: number;
}

export const MAX_BUCKETS = 24;

// Alerts per bucket: the last 24 buckets that have events, oldest first,
// with a label on every ⌈n ÷ 12⌉-th.
export function bucketsOf(events: readonly ReportEvent[], g: Group, series: readonly Series[]): Bucket[] {
  const by = new Map<number, ReportEvent[]>();
  for (const e of events) {
    const k = bucketStart(e.at, g);
    let list = by.get(k);
    if (!list) by.set(k, (list = []));
    list.push(e);
  }
  const starts = [...by.keys()].sort((a, b) => a - b).slice(-MAX_BUCKETS);
  const every = Math.ceil(starts.length / 12);
  return starts.map((start, i) => {
    const list = by.get(start)!;
    return {
      start, label: bucketLabel(start, g), showLabel: i % every === 0,
      counts: series.map((s) => list.filter(s.test).length), total: list.length,
    };
  });
}

// Weekday (Monday first) × three-hour block of local time.
export const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
export const BLOCKS = ["00–03", "03–06", "06–09", "09–12", "12–15", "15–18", "18–21", "21–24"];

export function heatmapOf(events: readonly ReportEvent[]): number[][] {
  const grid = WEEKDAYS.map(() => BLOCKS.map(() => 0));
  for (const e of events) {
    const d = new Date(e.at);
    grid[(d.getDay() + 6) % 7][Math.floor(d.getHours() / 3)]++;
  }
  return grid;
}

// A cell's share of the accent colour: 8 % for nothing up to 100 % for the most.
export function shade(count: number, max: number): number {
  return max > 0 ? 0.08 + (0.92 * count) / max : 0.08;
}

// ---- the report ------------------------------------------------------------------------

export interface CondRow {
  cond: string;
  fired: number;
  symbols: number;
}
export interface SymRow {
  sym: string;
  mk: string;
  fired: number;
  conds: number;
}

export interface Tiles {
  fired: number;
  before: number | null; // the period before, when comparing
  change: number | null; // percent, rounded; null when there was nothing before
  conds: number;
  symbols: number;
  grade3: number;
  changes: number | null; // when the deck changes section is on
}

export interface Report {
  range: Range;
  events: ReportEvent[]; // in the period and every filter, newest first
  tiles: Tiles;
  byCond: CondRow[];
  bySym: SymRow[];
  changes: ChangeEvent[]; // latest 12
  log: ReportEvent[]; // latest 30
}

function topBy<T, R extends { fired: number }>(groups: Map<string, T[]>, n: number, row: (k: string, list: T[]) => R): R[] {
  return [...groups.entries()]
    .map(([k, list]) => ({ k, r: row(k, list) }))
    .sort((a, b) => b.r.fired - a.r.fired || (a.k < b.k ? -1 : a.k > b.k ? 1 : 0))
    .slice(0, n)
    .map((x) => x.r);
}

function groupBy<T>(items: readonly T[], key: (t: T) => string): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const t of items) {
    const k = key(t);
    let list = out.get(k);
    if (!list) out.set(k, (list = []));
    list.push(t);
  }
  return out;
}

const distinct = <T>(items: readonly T[], key: (t: T) => string) => new Set(items.map(key)).size;

// "Fired at least" narrows everything but "By condition", which counts every
// event that passes the other filters.
export function buildReport(events: readonly ReportEvent[], changes: readonly ChangeEvent[], cfg: ReportCfg, now: number): Report {
  const range = rangeOf(cfg, now);
  const passed = passing(events, cfg, range);
  const shown = firedAtLeast(passed, cfg.atLeast);
  const prev = cfg.compare ? previousRange(range) : null;
  const before = prev ? firedAtLeast(passing(events, cfg, prev), cfg.atLeast).length : null;
  const inPeriod = changesIn(changes, cfg, range);
  return {
    range,
    events: shown,
    tiles: {
      fired: shown.length,
      before,
      change: before ? Math.round(((shown.length - before) / before) * 100) : null,
      conds: distinct(shown, (e) => e.cond),
      symbols: distinct(shown, symKey),
      grade3: shown.filter((e) => e.grade === 3).length,
      changes: cfg.sections.includes("Deck changes") ? inPeriod.length : null,
    },
    byCond: topBy(groupBy(passed, (e) => e.cond), 12, (cond, list) => ({ cond, fired: list.length, symbols: distinct(list, symKey) })),
    bySym: topBy(groupBy(shown, symKey), 10, (_, list) => ({
      sym: list[0].sym, mk: list[0].mk, fired: list.length, conds: distinct(list, (e) => e.cond),
    })),
    changes: inPeriod.slice(0, 12),
    log: shown.slice(0, 30),
  };
}

// The choices the filters offer: what occurs in the records of the category.
export function filterChoices(events: readonly ReportEvent[], cat: Category) {
  const mine = events.filter((e) => marketsOf(cat).includes(e.mk));
  const sorted = (xs: Iterable<string>) => [...new Set(xs)].sort((a, b) => a.localeCompare(b));
  const sessions = cat === "Crypto" ? SESSIONS.CR : cat === "Across markets" ? [...SESSIONS.CR, ...SESSIONS.other] : SESSIONS.other;
  return {
    decks: sorted(mine.map((e) => e.deck)),
    conds: sorted(mine.map((e) => e.cond)),
    channels: sorted(mine.map((e) => e.ch)),
    sessions,
  };
}

// ---- texts ----------------------------------------------------------------------

const dayText = (ms: number) => new Date(ms).toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });

export function rangeText(r: Range, firstRecord: number | null): string {
  const start = Number.isFinite(r.start) ? r.start : firstRecord;
  return start === null ? `until ${dayText(r.end)}` : `${dayText(start)} – ${dayText(r.end)}`;
}

export function historyText(rec: ReportRecords): string {
  const since = Date.parse(rec.since);
  const head = Number.isNaN(since)
    ? "Nothing recorded yet"
    : `Recording since ${new Date(since).toLocaleDateString("en-US", { month: "long", year: "numeric" })}`;
  const n = (k: number, one: string, many: string) => `${k} ${k === 1 ? one : many}`;
  const counts = `${head} · ${n(rec.alerts.length, "alert", "alerts")} · ${n(rec.changes.length, "deck change", "deck changes")}`;
  return rec.partial ? `${counts} · only the newest records are shown` : counts;
}

export function changeTileText(t: Tiles): string {
  if (t.before === null) return "";
  if (t.change === null) return `none in the period before`;
  const sign = t.change > 0 ? "+" : t.change < 0 ? "−" : "±";
  return `${sign}${Math.abs(t.change)}% · ${t.before} in the period before`;
}

// ---- CSV ---------------------------------------------------------------------------

export const CSV_NAME = "tickwell-report.csv";
export const CSV_HEADER =
  "when,market,deck,symbol,condition,grade,channel,session,after_1d,after_5d," +
  "price_at_fire,price_1h,change_1h,price_4h,change_4h,price_24h,change_24h";
// The price-after columns where the history does not reach.
const NO_PRICES = ["—", "—", "—", "—", "—", "—", "—"];

// Every field quoted, inner quotes doubled. A field that a spreadsheet would
// take for a formula (deck names can come from someone else's package) is
// kept as text by a leading apostrophe.
export function csvField(v: string | number): string {
  let s = String(v);
  if (/^[=+\-@\t\r]/.test(s)) s = "'" + s;
  return `"${s.replace(/"/g, '""')}"`;
}

// after: the price-after columns of an event (see price_after.ts).
export function toCsv(events: readonly ReportEvent[], after?: (e: ReportEvent) => string[]): string {
  const lines = events.map((e) =>
    [e.time, e.mk, e.deck, e.sym, e.text, e.grade, e.ch, e.session, 0, 0, ...(after ? after(e) : NO_PRICES)].map(csvField).join(","),
  );
  return [CSV_HEADER, ...lines].join("\r\n") + "\r\n";
}
