// The studio's search (Ctrl+K): symbols of every market, decks, components,
// alerts and publishers, grouped, at most 6 symbol hits per market and 40 in all.
import type { StudioDoc } from "./doc";
import { compResult, type Catalogue, type RuleCtx } from "./rules";
import { alertCond, MARKET_INFO, MARKETS, type Mk } from "./vocab";

export const SEARCH_CATEGORIES = ["All", "Symbols", "Decks", "Components", "Alerts", "Publishers"] as const;
export type SearchCategory = (typeof SEARCH_CATEGORIES)[number];

export interface Hit {
  group: string; // heading the hit is listed under
  kind: "symbol" | "deck" | "comp" | "alert" | "publisher";
  mk: Mk;
  label: string;
  detail: string;
  sym?: string; // the symbol to highlight
  comp?: string; // component that holds it
  deck?: string;
}

export const SYMBOL_HITS_PER_MARKET = 6;
export const MAX_HITS = 40;

const has = (text: string, q: string) => text.toLowerCase().includes(q);

// Every market's symbols as (symbol, name) pairs, each symbol once.
function symbolsOf(mk: Mk, cat: Catalogue): { s: string; nm: string }[] {
  if (mk === "EQ") return cat.stocks;
  if (mk === "IX") return cat.indexes.map((i) => ({ s: i.s, nm: i.cty }));
  if (mk === "CR") {
    const seen = new Set<string>();
    const out: { s: string; nm: string }[] = [];
    for (const c of cat.coins) if (!seen.has(c.s)) seen.add(c.s), out.push(c);
    return out;
  }
  return [];
}

export function search(query: string, category: SearchCategory, doc: StudioDoc, ctx: RuleCtx): Hit[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const hits: Hit[] = [];
  const want = (c: SearchCategory) => category === "All" || category === c;
  const holder = (mk: Mk, sym: string) =>
    doc.comps.find((c) => c.mk === mk && compResult(c, ctx).some((e) => e.s === sym))?.id;

  if (want("Symbols")) {
    for (const mk of MARKETS) {
      let n = 0;
      for (const r of symbolsOf(mk, ctx.cat)) {
        if (n >= SYMBOL_HITS_PER_MARKET) break;
        if (!has(r.s, q) && !has(r.nm, q)) continue;
        n++;
        hits.push({ group: `${MARKET_INFO[mk].name} symbols`, kind: "symbol", mk, label: r.s, detail: r.nm, sym: r.s, comp: holder(mk, r.s) });
      }
    }
  }
  if (want("Decks"))
    for (const d of doc.decks)
      if (has(d.nm, q)) hits.push({ group: "Decks", kind: "deck", mk: d.mk, label: d.nm, detail: MARKET_INFO[d.mk].name, deck: d.id });
  if (want("Components"))
    for (const c of doc.comps)
      if (has(c.nm, q)) hits.push({ group: "Components", kind: "comp", mk: c.mk, label: c.nm, detail: MARKET_INFO[c.mk].name, comp: c.id });
  if (want("Alerts"))
    for (const d of doc.decks)
      for (const a of d.alerts) {
        const label = `${a.who === "*" || !a.who ? "Any symbol" : a.who} ${alertCond(d.mk, a.c)?.label ?? a.c} ${a.v}`;
        if (has(label, q) || has(d.nm, q))
          hits.push({ group: "Alerts", kind: "alert", mk: d.mk, label, detail: d.nm, deck: d.id, sym: a.who === "*" ? undefined : a.who });
      }
  if (want("Publishers"))
    for (const p of ctx.cat.pubs)
      if (has(p.name, q) || has(p.short, q))
        hits.push({
          group: "Publishers", kind: "publisher", mk: "NW", label: p.name, detail: p.type, sym: p.name,
          comp: doc.comps.find((c) => c.mk === "NW" && (c.list ?? []).includes(p.name))?.id,
        });
  return hits.slice(0, MAX_HITS);
}
