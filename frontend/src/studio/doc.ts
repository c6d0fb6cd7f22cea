// The studio document: the page's whole lasting state, as the back end keeps
// it in studio.json without reading it. Reading checks the shape strictly,
// because a document we misread would be written back damaged; writing is
// compact JSON of the keys in a fixed order.
import { isKind, isMarket, type Kind, type Mk } from "./vocab";

export interface Cond {
  m: string;
  op: string; // "≥" or "≤"
  v: number | string; // text while the user types; published as a number
}

export interface Comp {
  id: string;
  mk: Mk;
  k: Kind;
  nm: string;
  skip: string[];
  sel?: string[]; // holdings: the ticked symbols
  list?: string[]; // hand-picked symbols, index items or news sources
  by?: string;
  n?: number | string;
  conds?: Cond[];
  reg?: string;
  cty?: string;
  ex?: string;
  at?: string;
  sec?: string;
  ind?: string;
  set?: string;
  cat?: string;
  stable?: string;
  lang?: string;
  topic?: string;
  kw?: string;
  imp?: boolean;
}

export interface Alert {
  who: string;
  c: string;
  v: number | string;
  grade?: number;
  freq?: string;
  ch?: string;
  exp?: string;
  until?: string;
  made?: number;
  id?: string;
  off?: boolean;
}

export interface Deck {
  id: string;
  mk: Mk;
  nm: string;
  comps: string[];
  alerts: Alert[];
  xsame?: string; // crypto: "Merge" or "Show both"
  imp?: boolean;
}

export type LineSlots = [string | null, string | null, string | null];

export interface Ticker {
  lines: LineSlots;
  pos: string;
  set: Record<string, unknown>;
}

export interface MyFeed {
  s: string;
  short: string;
  feed: string;
}

export interface Conn {
  brokers: string[];
  cr: string[];
  news: unknown[];
  ixs: unknown[];
  ai: unknown[];
}

export interface StudioDoc {
  comps: Comp[];
  decks: Deck[];
  tickers: Ticker[];
  hold: { EQ: string[]; CR: string[] };
  sel: Record<Mk, string | null>;
  deck: Record<Mk, string | null>;
  mk: Mk;
  conn: Conn;
  xreq: string[];
  myFeeds: MyFeed[];
}

const perMarket = <T>(v: T): Record<Mk, T> => ({ EQ: v, CR: v, IX: v, NW: v });

// The state of a first start: one crypto ranking component, on Coinbase,
// which is chosen among the exchanges so that the component brings its
// coins at once.
export function firstStartDoc(): StudioDoc {
  return {
    comps: [
      {
        id: "c1", mk: "CR", k: "lead", nm: "Top 10 · Most active", skip: [],
        by: "amt", n: 10, cat: "All", set: "USD", ex: "Coinbase", stable: "Leave out",
      },
    ],
    decks: [],
    tickers: [{ lines: [null, null, null], pos: "Top", set: {} }],
    hold: { EQ: [], CR: [] },
    sel: { ...perMarket<string | null>(null), CR: "c1" },
    deck: perMarket<string | null>(null),
    mk: "CR",
    conn: { brokers: [], cr: ["Coinbase"], news: [], ixs: [], ai: [] },
    xreq: [],
    myFeeds: [],
  };
}

export function serialiseDoc(doc: StudioDoc): string {
  const { comps, decks, tickers, hold, sel, deck, mk, conn, xreq, myFeeds } = doc;
  return JSON.stringify({ comps, decks, tickers, hold, sel, deck, mk, conn, xreq, myFeeds });
}

export type Loaded =
  | { kind: "empty" } // nothing stored yet: a first start
  | { kind: "ok"; doc: StudioDoc }
  | { kind: "bad"; reason: string }; // there is something, and it is not ours or is damaged

class Damaged extends Error {}
const damaged = (why: string): never => {
  throw new Damaged(why);
};

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const texts = (v: unknown, what: string): string[] => {
  if (v === undefined || v === null) return [];
  if (!Array.isArray(v) || v.some((x) => typeof x !== "string")) damaged(`${what} is not a list of texts`);
  return v as string[];
};
const optText = (v: unknown, what: string): string | undefined => {
  if (v === undefined || v === null) return undefined;
  if (typeof v !== "string") damaged(`${what} is not a text`);
  return v as string;
};

function readComp(raw: unknown, i: number): Comp {
  const where = `component ${i + 1}`;
  if (!isObj(raw)) return damaged(`${where} is not an object`);
  if (typeof raw.id !== "string" || !/^c\d+$/.test(raw.id)) damaged(`${where} has no valid id`);
  if (!isMarket(raw.mk)) damaged(`${where} has an unknown market`);
  if (!isKind(raw.k)) damaged(`${where} has an unknown kind`);
  if (typeof raw.nm !== "string") damaged(`${where} has no name`);
  const comp = { ...raw, skip: texts(raw.skip, `${where}'s skip`) } as unknown as Comp;
  if (raw.sel !== undefined) comp.sel = texts(raw.sel, `${where}'s ticks`);
  if (raw.list !== undefined) comp.list = texts(raw.list, `${where}'s list`);
  if (raw.conds !== undefined) {
    if (!Array.isArray(raw.conds) || !raw.conds.every((c) => isObj(c) && typeof c.m === "string" && typeof c.op === "string"))
      damaged(`${where}'s conditions are damaged`);
  }
  for (const key of ["by", "reg", "cty", "ex", "at", "sec", "ind", "set", "cat", "stable", "lang", "topic", "kw"] as const)
    optText(raw[key], `${where}'s ${key}`);
  return comp;
}

function readAlert(raw: unknown, where: string): Alert {
  if (!isObj(raw) || typeof raw.c !== "string") return damaged(`an alert of ${where} is damaged`);
  return { ...raw, who: typeof raw.who === "string" ? raw.who : "*" } as unknown as Alert;
}

function readDeck(raw: unknown, i: number): Deck {
  const where = `deck ${i + 1}`;
  if (!isObj(raw)) return damaged(`${where} is not an object`);
  if (typeof raw.id !== "string" || !/^d\d+$/.test(raw.id)) damaged(`${where} has no valid id`);
  if (!isMarket(raw.mk)) damaged(`${where} has an unknown market`);
  if (typeof raw.nm !== "string") damaged(`${where} has no name`);
  const alerts = raw.alerts === undefined || raw.alerts === null ? [] : raw.alerts;
  if (!Array.isArray(alerts)) damaged(`${where}'s alerts are not a list`);
  return {
    ...raw,
    comps: texts(raw.comps, `${where}'s components`),
    alerts: (alerts as unknown[]).map((a) => readAlert(a, where)),
  } as unknown as Deck;
}

function readTicker(raw: unknown, i: number): Ticker {
  const where = `ticker ${i + 1}`;
  if (!isObj(raw) || !Array.isArray(raw.lines) || raw.lines.length !== 3) return damaged(`${where} does not have three lines`);
  const lines = raw.lines.map((l) => (l === null || typeof l === "string" ? l : damaged(`${where} has a damaged line`)));
  return { lines: lines as LineSlots, pos: typeof raw.pos === "string" ? raw.pos : i === 0 ? "Top" : "Bottom", set: isObj(raw.set) ? raw.set : {} };
}

function perMarketIds(raw: unknown): Record<Mk, string | null> {
  const out = perMarket<string | null>(null);
  if (!isObj(raw)) return out;
  for (const mk of Object.keys(out) as Mk[]) out[mk] = typeof raw[mk] === "string" ? (raw[mk] as string) : null;
  return out;
}

// Reads what StudioLoad returned. Empty text is a first start; anything else
// must be a whole studio document, or it is reported and left alone.
export function loadDoc(text: string): Loaded {
  if (text.trim() === "") return { kind: "empty" };
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return { kind: "bad", reason: "it is not readable JSON — perhaps cut off or damaged" };
  }
  if (!isObj(raw) || !Array.isArray(raw.comps) || !Array.isArray(raw.decks) || !Array.isArray(raw.tickers))
    return { kind: "bad", reason: "it is not a studio document" };
  try {
    const comps = raw.comps.map(readComp);
    const decks = raw.decks.map(readDeck);
    if (raw.tickers.length < 1 || raw.tickers.length > 2) damaged("it does not have one or two tickers");
    const tickers = raw.tickers.map(readTicker);
    const ids = new Set<string>();
    for (const x of [...comps, ...decks]) {
      if (ids.has(x.id)) damaged(`the id ${x.id} is used twice`);
      ids.add(x.id);
    }
    const hold = isObj(raw.hold) ? raw.hold : {};
    const conn = isObj(raw.conn) ? raw.conn : {};
    const list = (v: unknown) => (Array.isArray(v) ? v : []);
    const myFeeds = list(raw.myFeeds).filter(
      (f): f is MyFeed => isObj(f) && typeof f.s === "string" && typeof f.feed === "string",
    ).map((f) => ({ s: f.s, short: typeof f.short === "string" ? f.short : f.s, feed: f.feed }));
    const doc: StudioDoc = {
      comps,
      decks,
      tickers,
      hold: { EQ: texts(hold.EQ, "the stock holdings"), CR: texts(hold.CR, "the crypto holdings") },
      sel: perMarketIds(raw.sel),
      deck: perMarketIds(raw.deck),
      mk: isMarket(raw.mk) ? raw.mk : "CR",
      conn: {
        brokers: texts(conn.brokers, "the brokers"),
        cr: texts(conn.cr, "the chosen exchanges"),
        news: list(conn.news),
        ixs: list(conn.ixs),
        ai: list(conn.ai),
      },
      xreq: texts(raw.xreq, "the exchange requests"),
      myFeeds,
    };
    return { kind: "ok", doc };
  } catch (e) {
    if (e instanceof Damaged) return { kind: "bad", reason: e.message };
    throw e;
  }
}

// The highest number after the prefix among the ids, 0 when none.
export function highestId(ids: Iterable<string>, prefix: "c" | "d"): number {
  let max = 0;
  for (const id of ids) {
    if (!id.startsWith(prefix)) continue;
    const n = Number(id.slice(1));
    if (Number.isInteger(n) && n > max) max = n;
  }
  return max;
}

// Running counter of alert ids made in this page's life.
let alertCounter = 0;

// An alert id: "a", the time in milliseconds in base 36, a running counter in base 36.
export function newAlertId(nowMs: number): string {
  return "a" + Math.floor(nowMs).toString(36) + (alertCounter++).toString(36);
}

// Gives every alert without an id or a creation time one; returns the decks
// unchanged (same object) when nothing was missing.
export function withAlertIds(decks: Deck[], nowMs: number): Deck[] {
  let changed = false;
  const out = decks.map((d) => {
    if (!d.alerts.some((a) => !a.id || !a.made)) return d;
    changed = true;
    return {
      ...d,
      alerts: d.alerts.map((a) => (a.id && a.made ? a : { ...a, id: a.id || newAlertId(nowMs), made: a.made || nowMs })),
    };
  });
  return changed ? out : decks;
}
