// What the page tells the back end: the six line slots as published lines,
// and the crypto markets its components need.
import { isKoreanCode } from "./catalogue";
import type { Alert, Comp, Deck, StudioDoc } from "./doc";
import { compsById, cryptoEx, cryptoSet, deckComps, deckResult, effective, topN, type Entry, type RuleCtx } from "./rules";
import { isRanked } from "./vocab";

export interface PublishedAlert {
  who: string;
  c: string;
  v: number;
  grade: number;
  freq: string;
  ch: string;
  exp: string;
  until: string;
  made: number;
  id: string;
  off: boolean;
}

export interface PublishedRule {
  by: string;
  n: number;
  conds: { m: string; op: string; v: number }[];
  skip: string[];
  cat: string;
  stable: boolean;
  set: string;
  ex: string;
}

export interface PublishedFeed {
  name: string;
  short: string;
  url: string;
}

export interface PublishedPart {
  syms: string[];
  rule: PublishedRule | null;
  news: { feeds: PublishedFeed[]; kw: string } | null;
}

export interface PublishedLine {
  line: number;
  name: string;
  mk: string;
  syms: string[];
  parts: PublishedPart[];
  names: Record<string, string>;
  alerts: PublishedAlert[];
  both: boolean;
}

const num = (v: unknown): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

export function publishedAlert(a: Alert): PublishedAlert {
  return {
    who: a.who || "*",
    c: a.c,
    v: num(a.v),
    grade: typeof a.grade === "number" ? a.grade : 2,
    freq: a.freq ?? "",
    ch: a.ch ?? "",
    exp: a.exp ?? "Never",
    until: a.until ?? "",
    made: a.made ?? 0,
    id: a.id ?? "",
    off: a.off === true,
  };
}

// symbol@exchange, then /settlement when there is one.
export function cryptoSym(e: Entry): string {
  return `${e.s}@${e.ex ?? "Coinbase"}${e.set ? "/" + e.set : ""}`;
}

export const isWebAddress = (v: string) => /^https?:\/\/[^\s/]+/i.test(v.trim());

function emptyLine(line: number): PublishedLine {
  return { line, name: "", mk: "", syms: [], parts: [], names: {}, alerts: [], both: false };
}

function cryptoLine(base: PublishedLine, d: Deck, comps: Comp[], byId: Map<string, Comp>, ctx: RuleCtx): void {
  base.syms = deckResult(d, byId, ctx).entries.map(cryptoSym);
  base.parts = comps.map((c): PublishedPart => {
    if (isRanked(c.k) && ctx.chosen.includes(cryptoEx(c))) {
      return {
        syms: [],
        rule: {
          by: c.by || "amt",
          n: topN(c) ?? -1,
          conds: c.k === "rule" ? (c.conds ?? []).map((q) => ({ m: q.m, op: q.op, v: num(q.v) })) : [],
          skip: [...c.skip],
          cat: c.cat || "All",
          stable: c.stable === "Include",
          set: cryptoSet(c),
          ex: cryptoEx(c),
        },
        news: null,
      };
    }
    return { syms: effective(c, ctx).map(cryptoSym), rule: null, news: null };
  });
  base.alerts = d.alerts.map(publishedAlert);
  base.both = d.xsame === "Show both";
}

function stockLine(base: PublishedLine, comps: Comp[], d: Deck, ctx: RuleCtx): void {
  const known = new Map(ctx.cat.stocks.map((r) => [r.s, r]));
  for (const c of comps) {
    if (c.k !== "hold" && c.k !== "pick") continue;
    for (const e of effective(c, ctx)) {
      const row = known.get(e.s);
      const market = isKoreanCode(e.s) || row?.cty === "Korea" ? "KRX" : row?.ex || "NASDAQ";
      base.syms.push(`${e.s}@${market}`);
      if (row?.nm) base.names[e.s] = row.nm;
    }
  }
  base.alerts = d.alerts.map(publishedAlert);
}

function newsLine(base: PublishedLine, comps: Comp[], ctx: RuleCtx): void {
  const pubs = new Map(ctx.cat.pubs.map((p) => [p.name, p]));
  base.parts = comps.map((c): PublishedPart => {
    const skip = new Set(c.skip);
    const feeds = (c.list ?? []).filter((s) => !skip.has(s)).map((s) => {
      const p = pubs.get(s);
      return { name: s, short: p?.short || s, url: p && isWebAddress(p.feed) ? p.feed.trim() : "" };
    });
    return { syms: [], rule: null, news: { feeds, kw: c.kw ?? "" } };
  });
}

// The six slots: ticker 1's lines are slots 1–3, ticker 2's slots 4–6.
export function buildSlots(doc: StudioDoc, ctx: RuleCtx): PublishedLine[] {
  const byId = compsById(doc);
  const decks = new Map(doc.decks.map((d) => [d.id, d]));
  const out: PublishedLine[] = [];
  for (let s = 1; s <= 6; s++) {
    const ticker = doc.tickers[Math.floor((s - 1) / 3)];
    const id = ticker?.lines[(s - 1) % 3] ?? null;
    const d = id ? decks.get(id) : undefined;
    const line = emptyLine(s);
    if (d) {
      line.name = d.nm;
      line.mk = d.mk;
      const comps = deckComps(d, byId);
      if (d.mk === "CR") cryptoLine(line, d, comps, byId, ctx);
      else if (d.mk === "EQ") stockLine(line, comps, d, ctx);
      else if (d.mk === "NW") newsLine(line, comps, ctx);
      // Index decks publish their market and nothing else: they do not run on the bar yet.
    }
    out.push(line);
  }
  return out;
}

// The distinct "exchange/settlement" pairs of every crypto component that has both.
export function wantedMarkets(doc: StudioDoc): string[] {
  const out: string[] = [];
  for (const c of doc.comps) {
    if (c.mk !== "CR" || !c.ex || !c.set) continue;
    const pair = `${c.ex}/${c.set}`;
    if (!out.includes(pair)) out.push(pair);
  }
  return out;
}
