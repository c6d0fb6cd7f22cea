// Price lookup for deck entries against the catalogue, built once per
// catalogue revision.
import type { Catalogue, Entry } from "./rules";

export interface Price {
  px: number;
  chg: number;
  amt?: number;
}

const built = new WeakMap<Catalogue, Map<string, Price>>();

function table(cat: Catalogue): Map<string, Price> {
  let t = built.get(cat);
  if (t) return t;
  t = new Map();
  for (const r of cat.coins) t.set(`${r.s}@${r.ex}/${r.set}`, r);
  for (const r of cat.stocks) t.set(r.s, r);
  for (const r of cat.indexes) t.set(r.s, r);
  built.set(cat, t);
  return t;
}

export function priceOf(cat: Catalogue, e: Entry): Price | undefined {
  const t = table(cat);
  return e.ex !== undefined ? t.get(`${e.s}@${e.ex}/${e.set ?? "USD"}`) : t.get(e.s);
}
