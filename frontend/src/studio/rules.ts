// What a component brings and what a deck shows: the scope tests, ranking
// and conditions against the catalogue, and the deck result with its
// duplicates. Pure functions; results are cached per component object and
// catalogue revision, since the document is replaced, never changed in place.
import { regionOf, type CoinRow, type IndexItem, type Publisher, type StockRow } from "./catalogue";
import type { Comp, Deck, StudioDoc } from "./doc";
import { isRanked } from "./vocab";

export interface Catalogue {
  coins: CoinRow[];
  stocks: StockRow[];
  indexes: IndexItem[];
  pubs: Publisher[];
  rev: number; // changes whenever any list changes
}

export interface RuleCtx {
  cat: Catalogue;
  chosen: readonly string[]; // the chosen crypto exchanges
  broker: boolean; // a broker is connected
}

// One symbol a component brings: crypto symbols carry their exchange and
// settlement currency.
export interface Entry {
  s: string;
  ex?: string;
  set?: string;
}

export const cryptoSet = (c: Comp) => c.set || "USD";
export const cryptoEx = (c: Comp) => c.ex || "Coinbase";
const all = (v: string | undefined) => !v || v === "All" || v === "Any";

export function coinInScope(c: Comp, r: CoinRow): boolean {
  if (r.set !== cryptoSet(c) || r.ex !== cryptoEx(c)) return false;
  const cat = c.cat || "All";
  if (cat !== "All" && r.cat !== cat) return false;
  if (isRanked(c.k) && c.stable !== "Include" && r.cat === "Stablecoins" && cat !== "Stablecoins") return false;
  return true;
}

export function stockInScope(c: Comp, r: StockRow): boolean {
  if (!all(c.reg) && regionOf(r.cty) !== c.reg) return false;
  if (!all(c.cty) && r.cty !== c.cty) return false;
  if (!all(c.ex) && r.ex !== c.ex) return false;
  const at = c.at || "Stocks";
  if (at !== "Both" && r.type !== at) return false;
  if (!all(c.sec) && r.sec !== c.sec) return false;
  if (!all(c.ind) && r.ind !== c.ind) return false;
  return true;
}

export function indexInScope(c: Comp, r: IndexItem): boolean {
  if (c.k !== "ix_mine" && r.g !== c.k) return false;
  if (!all(c.reg) && regionOf(r.cty) !== c.reg && r.cty !== c.reg) return false;
  if (!all(c.cty) && r.cty !== c.cty) return false;
  return true;
}

export function publisherInScope(c: Comp, p: Publisher): boolean {
  if (!all(c.lang) && p.lang !== "Any" && p.lang !== c.lang) return false;
  if (!all(c.cty) && p.cty !== "Any" && p.cty !== c.cty) return false;
  if (!all(c.topic) && p.topic !== "Any" && p.topic !== c.topic) return false;
  return true;
}

type Row = CoinRow | StockRow;

// A row's figure for a rank option or rule measure; undefined when the row
// has no such figure (a condition on it then fails).
export function measureOf(r: Row, m: string): number | undefined {
  return figure(r, fieldOf(m));
}

const fieldOf = (m: string) => (m === "chg" || m === "los" ? "chg" : m);
const figure = (r: Row, field: string): number | undefined => {
  const v = (r as unknown as Record<string, unknown>)[field];
  return typeof v === "number" && Number.isFinite(v) ? v : undefined;
};

export function condHolds(r: Row, m: string, op: string, v: number | string): boolean {
  const have = measureOf(r, m);
  const want = typeof v === "number" ? v : Number(String(v).trim() === "" ? NaN : v);
  if (have === undefined || !Number.isFinite(want)) return false;
  return op === "≤" ? have <= want : have >= want;
}

// The studio's count field takes 1–50; a larger count in a document (kept
// from elsewhere) ranks as 50, never as a number the back end cannot read.
export const MAX_TOP_N = 50;

export function topN(c: Comp): number | undefined {
  const n = Number(c.n);
  return Number.isInteger(n) && n > 0 ? Math.min(n, MAX_TOP_N) : undefined;
}

// The rows of one list in rank order, sorted once per list and rank measure:
// with many components ranking the same market, each then walks the sorted
// rows and stops at its top N instead of sorting on its own.
const sortedLists = new WeakMap<readonly Row[], Map<string, readonly Row[]>>();

export function rankOrder<R extends Row>(rows: readonly R[], by: string): readonly R[] {
  let perBy = sortedLists.get(rows);
  if (!perBy) sortedLists.set(rows, (perBy = new Map()));
  let sorted = perBy.get(by) as readonly R[] | undefined;
  if (!sorted) {
    // Losers are the gainers' order turned round, ties kept in list order.
    sorted = by === "los" ? turnedRound(rankOrder(rows, "chg"), "chg") : sortRows(rows, fieldOf(by));
    perBy.set(by, sorted);
  }
  return sorted;
}

// Largest figure first; rows without the figure last; equal figures keep the
// list's order. The figures are sorted natively as numbers and the rows
// gathered back by figure, which is several times faster than sorting
// thousands of rows with a comparator.
function sortRows<R extends Row>(rows: readonly R[], field: string): R[] {
  const byValue = new Map<number, R[]>();
  const missing: R[] = [];
  const values: number[] = [];
  for (const r of rows) {
    const v = figure(r, field);
    if (v === undefined) {
      missing.push(r);
      continue;
    }
    const same = byValue.get(v);
    if (same) same.push(r);
    else {
      byValue.set(v, [r]);
      values.push(v);
    }
  }
  const order = Float64Array.from(values).sort();
  const out: R[] = [];
  for (let i = order.length - 1; i >= 0; i--) for (const r of byValue.get(order[i])!) out.push(r);
  for (const r of missing) out.push(r);
  return out;
}

// A largest-first order as smallest first: runs of equal figures reversed as
// runs, each keeping its own order; rows without the figure stay last.
function turnedRound<R extends Row>(desc: readonly R[], field: string): R[] {
  let end = desc.length;
  while (end > 0 && figure(desc[end - 1], field) === undefined) end--;
  const out: R[] = [];
  let runEnd = end;
  while (runEnd > 0) {
    const v = figure(desc[runEnd - 1], field);
    let runStart = runEnd - 1;
    while (runStart > 0 && figure(desc[runStart - 1], field) === v) runStart--;
    for (let i = runStart; i < runEnd; i++) out.push(desc[i]);
    runEnd = runStart;
  }
  for (let i = end; i < desc.length; i++) out.push(desc[i]);
  return out;
}

// What a scope test reads of a component, as one key: components with the
// same key see the same rows.
const coinScopeKey = (c: Comp) => [cryptoSet(c), cryptoEx(c), c.cat || "All", isRanked(c.k) && c.stable !== "Include"].join("\n");
const stockScopeKey = (c: Comp) => [c.reg, c.cty, c.ex, c.at || "Stocks", c.sec, c.ind].map((v) => (all(v) ? "" : v)).join("\n");

// The rows of one list in a component's scope, in list order, filtered once
// per list and scope: many components share a scope, and every live refresh
// brings a new list.
const scopedLists = new WeakMap<readonly Row[], Map<string, readonly Row[]>>();

function scoped<R extends Row>(rows: readonly R[], key: string, keep: (r: R) => boolean): readonly R[] {
  let perKey = scopedLists.get(rows);
  if (!perKey) scopedLists.set(rows, (perKey = new Map()));
  let hit = perKey.get(key) as readonly R[] | undefined;
  if (!hit) {
    hit = rows.filter(keep);
    perKey.set(key, hit);
  }
  return hit;
}

const coinsInScope = (c: Comp, rows: readonly CoinRow[]) => scoped(rows, coinScopeKey(c), (r) => coinInScope(c, r));
const stocksInScope = (c: Comp, rows: readonly StockRow[]) => scoped(rows, stockScopeKey(c), (r) => stockInScope(c, r));

// A market component's rows in scope: coins or stocks by its market.
export const rowsInScope = (c: Comp, cat: Catalogue): readonly Row[] => (c.mk === "CR" ? coinsInScope(c, cat.coins) : stocksInScope(c, cat.stocks));

// Rows in scope, meeting every condition of a rule, ranked, cut to n.
export function ranked<R extends Row>(c: Comp, inScope: readonly R[]): R[] {
  const conds = c.k === "rule" ? (c.conds ?? []) : [];
  const n = topN(c) ?? Infinity;
  const order = rankOrder(inScope, c.by || "amt");
  if (conds.length === 0) return order.slice(0, n);
  const out: R[] = [];
  for (const r of order) {
    if (out.length >= n) break;
    if (conds.every((q) => condHolds(r, q.m, q.op, q.v))) out.push(r);
  }
  return out;
}

function computeResult(c: Comp, ctx: RuleCtx): Entry[] {
  const crypto = c.mk === "CR";
  const withEx = (s: string): Entry => (crypto ? { s, ex: cryptoEx(c), set: cryptoSet(c) } : { s });
  switch (c.k) {
    case "hold":
      return (c.sel ?? []).map(withEx);
    case "lead":
    case "rule":
      if (c.mk === "EQ") return ctx.broker ? ranked(c, stocksInScope(c, ctx.cat.stocks)).map((r) => ({ s: r.s })) : [];
      if (!ctx.chosen.includes(cryptoEx(c))) return [];
      return ranked(c, coinsInScope(c, ctx.cat.coins)).map((r) => ({ s: r.s, ex: r.ex, set: r.set }));
    default:
      return (c.list ?? []).map(withEx);
  }
}

interface Cached {
  rev: number;
  chosen: string;
  broker: boolean;
  result: Entry[];
}
const cache = new WeakMap<Comp, Cached>();

// What a component brings before "skip".
export function compResult(c: Comp, ctx: RuleCtx): Entry[] {
  const chosen = ctx.chosen.join("\n");
  const hit = cache.get(c);
  if (hit && hit.rev === ctx.cat.rev && hit.chosen === chosen && hit.broker === ctx.broker) return hit.result;
  const result = computeResult(c, ctx);
  cache.set(c, { rev: ctx.cat.rev, chosen, broker: ctx.broker, result });
  return result;
}

// What a component brings, its set-aside symbols removed.
export function effective(c: Comp, ctx: RuleCtx): Entry[] {
  const res = compResult(c, ctx);
  if (c.skip.length === 0) return res;
  const skip = new Set(c.skip);
  return res.filter((e) => !skip.has(e.s));
}

export interface DeckEntry extends Entry {
  ci: number; // index of the component (in deck order) that brought it first
}

export interface DeckResult {
  entries: DeckEntry[];
  dups: number;
}

export const showsBoth = (d: Deck) => d.mk === "CR" && d.xsame === "Show both";

export function deckComps(d: Deck, byId: ReadonlyMap<string, Comp>): Comp[] {
  const out: Comp[] = [];
  for (const id of d.comps) {
    const c = byId.get(id);
    if (c) out.push(c);
  }
  return out;
}

const deckCache = new WeakMap<Deck, { comps: Comp[]; ctx: RuleCtx; result: DeckResult }>();

// The deck result, computed once per deck, set of components and rule context.
export function deckResult(d: Deck, byId: ReadonlyMap<string, Comp>, ctx: RuleCtx): DeckResult {
  const comps = deckComps(d, byId);
  const hit = deckCache.get(d);
  if (hit && hit.ctx === ctx && hit.comps.length === comps.length && hit.comps.every((c, i) => c === comps[i])) return hit.result;
  const result = computeDeckResult(d, comps, ctx);
  deckCache.set(d, { comps, ctx, result });
  return result;
}

function computeDeckResult(d: Deck, comps: Comp[], ctx: RuleCtx): DeckResult {
  const both = showsBoth(d);
  const seen = new Set<string>();
  const entries: DeckEntry[] = [];
  let dups = 0;
  comps.forEach((c, ci) => {
    for (const e of effective(c, ctx)) {
      const id = both ? `${e.s}@${e.ex ?? ""}` : e.s;
      if (seen.has(id)) {
        dups++;
        continue;
      }
      seen.add(id);
      entries.push({ s: e.s, ex: e.ex, set: e.set, ci });
    }
  });
  return { entries, dups };
}

// round(count × 2.2) seconds as minutes:seconds.
export function loopTime(count: number): string {
  const secs = Math.round(count * 2.2);
  return `${Math.floor(secs / 60)}:${String(secs % 60).padStart(2, "0")}`;
}

export function deckKindLabel(d: Deck, byId: ReadonlyMap<string, Comp>): string {
  if (d.mk === "IX") return "INDICATORS";
  if (d.mk === "NW") return "NEWS";
  const comps = deckComps(d, byId);
  if (comps.some((c) => isRanked(c.k))) return "REFILLS ITSELF";
  if (comps.length > 0 && comps.every((c) => c.k === "hold")) return "HOLDINGS";
  return "PICKED BY HAND";
}

export function compsById(doc: StudioDoc): Map<string, Comp> {
  return new Map(doc.comps.map((c) => [c.id, c]));
}

// Where a deck sits: its ticker (0-based) and line (0-based), or null.
export function deckPlace(doc: StudioDoc, deckId: string): { t: number; l: number } | null {
  for (let t = 0; t < doc.tickers.length; t++) {
    const l = doc.tickers[t].lines.indexOf(deckId);
    if (l >= 0) return { t, l };
  }
  return null;
}

export const decksUsing = (doc: StudioDoc, compId: string) => doc.decks.filter((d) => d.comps.includes(compId));
