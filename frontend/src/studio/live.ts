// Live data from the back end replacing the catalogue's sample values:
// crypto market rows, prices of the stocks on the bar, and headlines per
// news source. Each merge returns a new catalogue only when something
// changed, so an unchanged poll costs no render.
import { coinCategory, type CoinRow } from "./catalogue";
import type { Catalogue } from "./rules";

const round = (x: number, digits: number) => {
  const f = 10 ** digits;
  return Math.round(x * f) / f;
};
const text = (v: unknown) => (typeof v === "string" ? v : "");
const number = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;

function sameCoin(a: CoinRow, b: CoinRow): boolean {
  return a.s === b.s && a.px === b.px && a.chg === b.chg && a.amt === b.amt && a.ex === b.ex && a.set === b.set && a.nm === b.nm && a.cat === b.cat && a.live === b.live;
}

// Market rows (`StudioMarket`) replace the crypto list whole, unless empty.
// The rows are taken over as they are, normalised in place: every refresh
// brings thousands of them, and copying each would only make garbage.
export function mergeMarket(cat: Catalogue, rows: unknown): Catalogue {
  if (!Array.isArray(rows) || rows.length === 0) return cat;
  const coins: CoinRow[] = [];
  for (const r of rows) {
    if (!isObj(r) || !text(r.s)) continue;
    const s = text(r.s);
    r.nm = text(r.nm) || s;
    r.cat = text(r.cat) || coinCategory(s);
    r.px = number(r.px);
    r.chg = round(number(r.chg), 2);
    r.amt = round(number(r.amt), 1);
    r.ex = text(r.ex);
    r.set = text(r.set);
    r.live = true;
    coins.push(r as unknown as CoinRow);
  }
  if (coins.length === 0) return cat;
  if (coins.length === cat.coins.length && coins.every((c, i) => sameCoin(c, cat.coins[i]))) return cat;
  return { ...cat, coins, rev: cat.rev + 1 };
}

// Stock quotes (`StudioStocks`): each with a price updates that catalogue stock.
export function mergeStocks(cat: Catalogue, quotes: unknown): Catalogue {
  if (!Array.isArray(quotes) || quotes.length === 0) return cat;
  const by = new Map<string, { px: number; chg: number }>();
  for (const q of quotes) {
    if (!isObj(q) || !(number(q.price) > 0)) continue;
    by.set(text(q.sym), { px: number(q.price), chg: round(number(q.chg), 2) });
  }
  let changed = false;
  const stocks = cat.stocks.map((r) => {
    const q = by.get(r.s);
    if (!q || (q.px === r.px && q.chg === r.chg && r.live)) return r;
    changed = true;
    return { ...r, px: q.px, chg: q.chg, live: true };
  });
  return changed ? { ...cat, stocks, rev: cat.rev + 1 } : cat;
}

// Headlines (`StudioNews`): each source's titles replace that publisher's
// when they differ. A source whose last read failed comes with the reason
// ("err"); with no titles of its own it keeps the samples, still marked so.
export function mergeNews(cat: Catalogue, heads: unknown): Catalogue {
  if (!Array.isArray(heads) || heads.length === 0) return cat;
  const by = new Map<string, { heads: string[]; err: string }>();
  for (const h of heads) {
    if (!isObj(h) || !Array.isArray(h.heads)) continue;
    by.set(text(h.name), { heads: h.heads.filter((t): t is string => typeof t === "string"), err: text(h.err) });
  }
  let changed = false;
  const pubs = cat.pubs.map((p) => {
    const got = by.get(p.name);
    if (!got) return p;
    const live = got.heads.length > 0 || p.live === true;
    const titles = got.heads.length > 0 ? got.heads : p.heads;
    const err = got.err || undefined;
    if (live === (p.live === true) && err === p.err && titles.length === p.heads.length && titles.every((t, i) => t === p.heads[i])) return p;
    changed = true;
    return { ...p, heads: titles, live, err };
  });
  return changed ? { ...cat, pubs, rev: cat.rev + 1 } : cat;
}

export const UNKNOWN_OPERATION = "unknown operation";

export type Source = "StudioMarket" | "StudioStocks" | "StudioNews";
export const SOURCES: readonly Source[] = ["StudioMarket", "StudioStocks", "StudioNews"];
const MERGE: Record<Source, (cat: Catalogue, data: unknown) => Catalogue> = {
  StudioMarket: mergeMarket,
  StudioStocks: mergeStocks,
  StudioNews: mergeNews,
};

export interface LiveDeps {
  call(name: string): Promise<unknown>;
  catalogue(): Catalogue;
  setCatalogue(cat: Catalogue): void;
  // Sources that the back end of this version does not offer.
  setMissing(missing: ReadonlySet<Source>): void;
}

// One poll of every live source. A source the back end does not know is
// remembered and not asked again; any other failure keeps the old data.
export async function pollOnce(deps: LiveDeps, missing: Set<Source>): Promise<void> {
  const asked = SOURCES.filter((s) => !missing.has(s));
  const answers = await Promise.all(
    asked.map((s) =>
      deps.call(s).then(
        (data) => ({ s, data, ok: true as const }),
        (error: unknown) => ({ s, error: String(error), ok: false as const }),
      ),
    ),
  );
  let cat = deps.catalogue();
  const before = missing.size;
  for (const a of answers) {
    if (a.ok) cat = MERGE[a.s](cat, a.data);
    else if (a.error === UNKNOWN_OPERATION) missing.add(a.s);
  }
  if (cat !== deps.catalogue()) deps.setCatalogue(cat);
  if (missing.size !== before) deps.setMissing(new Set(missing));
}
