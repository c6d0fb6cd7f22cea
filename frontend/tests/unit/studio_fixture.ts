// Small catalogues and documents for the studio's unit tests.
import type { CoinRow } from "../../src/studio/catalogue";
import { etfs, indexItems, koreanStocks, publishers, usStocks } from "../../src/studio/catalogue";
import { firstStartDoc, type Comp, type Deck, type StudioDoc } from "../../src/studio/doc";
import type { Catalogue, RuleCtx } from "../../src/studio/rules";

export function coin(s: string, amt: number, chg: number, extra: Partial<CoinRow> = {}): CoinRow {
  return { s, nm: s, cat: "", px: 10, chg, amt, ex: "Coinbase", set: "USD", ...extra };
}

export function catalogue(coins: CoinRow[]): Catalogue {
  return { coins, stocks: [...usStocks(), ...etfs(), ...koreanStocks()], indexes: indexItems(), pubs: publishers(), rev: 1 };
}

export function ctx(coins: CoinRow[], chosen: string[] = ["Coinbase"], broker = false): RuleCtx {
  return { cat: catalogue(coins), chosen, broker };
}

export function comp(id: string, over: Partial<Comp>): Comp {
  return { id, mk: "CR", k: "pick", nm: id, skip: [], set: "USD", ex: "Coinbase", cat: "All", ...over };
}

export function deck(id: string, comps: string[], over: Partial<Deck> = {}): Deck {
  return { id, mk: "CR", nm: id, comps, alerts: [], xsame: "Merge", ...over };
}

export function doc(comps: Comp[], decks: Deck[], lines: (string | null)[] = [null, null, null]): StudioDoc {
  return {
    ...firstStartDoc(),
    comps,
    decks,
    tickers: [{ lines: lines as [string | null, string | null, string | null], pos: "Top", set: {} }],
  };
}

export const LEAD: Comp = {
  id: "c1", mk: "CR", k: "lead", nm: "Top 10 · Most active", skip: [], by: "amt", n: 10, cat: "All", set: "USD", ex: "Coinbase", stable: "Leave out",
};
