// Price lookup for deck entries against the catalogue, built once per
// catalogue revision: coins by exchange, settlement and symbol; stocks and
// index items by symbol.
import type { Catalogue, Entry } from "./rules";

export interface Price {
  px: number;
  chg: number;
  amt?: number;
  live?: boolean; // absent or false: a sample figure
}

interface Table {
  coins: Map<string, Map<string, Map<string, Price>>>; // exchange → settlement → symbol
  other: Map<string, Price>;
}

const built = new WeakMap<Catalogue, Table>();

function table(cat: Catalogue): Table {
  let t = built.get(cat);
  if (t) return t;
  t = { coins: new Map(), other: new Map() };
  for (const r of cat.coins) {
    let bySet = t.coins.get(r.ex);
    if (!bySet) t.coins.set(r.ex, (bySet = new Map()));
    let bySym = bySet.get(r.set);
    if (!bySym) bySet.set(r.set, (bySym = new Map()));
    bySym.set(r.s, r);
  }
  for (const r of cat.stocks) t.other.set(r.s, r);
  for (const r of cat.indexes) t.other.set(r.s, r);
  built.set(cat, t);
  return t;
}

export function priceOf(cat: Catalogue, e: Entry): Price | undefined {
  const t = table(cat);
  return e.ex !== undefined ? t.coins.get(e.ex)?.get(e.set ?? "USD")?.get(e.s) : t.other.get(e.s);
}
