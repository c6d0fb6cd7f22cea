// The studio's edits as pure functions of the document: each returns a new
// document and leaves the old one untouched, so caches keyed on objects and
// the page's change detection stay right.
import type { Alert, Comp, Deck, LineSlots, StudioDoc } from "./doc";
import { newAlertId } from "./doc";
import { kindInfo, freqForGrade, isIndexKind, isRanked, RANKS, type Kind, type Mk } from "./vocab";

export function newComp(id: string, mk: Mk, k: Kind, koreanScope: boolean): Comp {
  const c: Comp = { id, mk, k, nm: "New " + kindInfo(k).name.toLowerCase(), skip: [] };
  if (k === "nw_mine") c.nm = "My feeds";
  if (k === "lead") c.nm = "Top 10";
  if (k === "rule") c.nm = "New rule";
  if (mk === "CR") Object.assign(c, { set: "USD", ex: "Coinbase", cat: "All" });
  if (mk === "EQ") {
    Object.assign(c, { reg: "Americas", cty: "United States", ex: "All", sec: "All", ind: "All", at: "Stocks" });
    if (koreanScope && k !== "hold") Object.assign(c, { reg: "Asia", cty: "Korea", ex: "All" });
  }
  if (isRanked(k) && (mk === "EQ" || mk === "CR")) Object.assign(c, { by: RANKS[mk][0].id, n: 10 });
  if (isRanked(k) && mk === "CR") c.stable = "Leave out";
  if (k === "rule") c.conds = [{ m: "chg", op: "≥", v: 1 }];
  if (k === "hold") c.sel = [];
  if (k === "pick" || isIndexKind(k) || k === "feed" || k === "nw_mine") c.list = [];
  if (isIndexKind(k)) Object.assign(c, { reg: "All", cty: "All" });
  if (k === "feed") Object.assign(c, { lang: "English", cty: "All", topic: "Markets & economy", kw: "" });
  if (k === "nw_mine") c.kw = "";
  return c;
}

export function addComp(doc: StudioDoc, comp: Comp): StudioDoc {
  return { ...doc, comps: [...doc.comps, comp], sel: { ...doc.sel, [comp.mk]: comp.id } };
}

export function updateComp(doc: StudioDoc, id: string, patch: Partial<Comp>): StudioDoc {
  return { ...doc, comps: doc.comps.map((c) => (c.id === id ? { ...c, ...patch } : c)) };
}

// Deleting a component takes it out of every deck.
export function deleteComp(doc: StudioDoc, id: string): StudioDoc {
  const comp = doc.comps.find((c) => c.id === id);
  if (!comp) return doc;
  const comps = doc.comps.filter((c) => c.id !== id);
  const sel = doc.sel[comp.mk] === id ? comps.find((c) => c.mk === comp.mk)?.id ?? null : doc.sel[comp.mk];
  return {
    ...doc,
    comps,
    decks: doc.decks.map((d) => (d.comps.includes(id) ? { ...d, comps: d.comps.filter((x) => x !== id) } : d)),
    sel: { ...doc.sel, [comp.mk]: sel },
  };
}

export function duplicateComp(doc: StudioDoc, id: string, newId: string): StudioDoc {
  const comp = doc.comps.find((c) => c.id === id);
  if (!comp) return doc;
  const copy: Comp = structuredClone({ ...comp, id: newId, nm: comp.nm + " copy" });
  delete copy.imp;
  return addComp(doc, copy);
}

export function newDeck(id: string, mk: Mk): Deck {
  const d: Deck = { id, mk, nm: "New deck", comps: [], alerts: [] };
  if (mk === "CR") d.xsame = "Merge";
  return d;
}

export function addDeck(doc: StudioDoc, deck: Deck): StudioDoc {
  return { ...doc, decks: [...doc.decks, deck], deck: { ...doc.deck, [deck.mk]: deck.id } };
}

export function updateDeck(doc: StudioDoc, id: string, patch: Partial<Deck>): StudioDoc {
  return { ...doc, decks: doc.decks.map((d) => (d.id === id ? { ...d, ...patch } : d)) };
}

function withoutDeckOnLines(doc: StudioDoc, id: string): StudioDoc["tickers"] {
  return doc.tickers.map((t) =>
    t.lines.includes(id) ? { ...t, lines: t.lines.map((l) => (l === id ? null : l)) as LineSlots } : t,
  );
}

// Deleting a deck empties its line.
export function deleteDeck(doc: StudioDoc, id: string): StudioDoc {
  const deck = doc.decks.find((d) => d.id === id);
  if (!deck) return doc;
  const decks = doc.decks.filter((d) => d.id !== id);
  const sel = doc.deck[deck.mk] === id ? decks.find((d) => d.mk === deck.mk)?.id ?? null : doc.deck[deck.mk];
  return { ...doc, decks, tickers: withoutDeckOnLines(doc, id), deck: { ...doc.deck, [deck.mk]: sel } };
}

export function duplicateDeck(doc: StudioDoc, id: string, newId: string, nowMs: number): StudioDoc {
  const deck = doc.decks.find((d) => d.id === id);
  if (!deck) return doc;
  const copy: Deck = structuredClone({ ...deck, id: newId, nm: deck.nm + " copy" });
  delete copy.imp;
  // The copy's alerts are new alerts of their own.
  copy.alerts = copy.alerts.map((a) => ({ ...a, id: newAlertId(nowMs), made: nowMs }));
  return addDeck(doc, copy);
}

export function setCompInDeck(doc: StudioDoc, deckId: string, compId: string, on: boolean): StudioDoc {
  const deck = doc.decks.find((d) => d.id === deckId);
  const comp = doc.comps.find((c) => c.id === compId);
  if (!deck || !comp || comp.mk !== deck.mk || deck.comps.includes(compId) === on) return doc;
  const comps = on ? [...deck.comps, compId] : deck.comps.filter((x) => x !== compId);
  return updateDeck(doc, deckId, { comps });
}

// Puts a deck on a line of a ticker, taking it off any other line first; a
// deck already on that line comes off the bar.
export function placeDeck(doc: StudioDoc, deckId: string, ticker: number, line: number): StudioDoc {
  if (!doc.tickers[ticker] || line < 0 || line > 2) return doc;
  const tickers = withoutDeckOnLines(doc, deckId);
  const lines = [...tickers[ticker].lines] as LineSlots;
  lines[line] = deckId;
  tickers[ticker] = { ...tickers[ticker], lines };
  return { ...doc, tickers };
}

export function takeOff(doc: StudioDoc, deckId: string): StudioDoc {
  return { ...doc, tickers: withoutDeckOnLines(doc, deckId) };
}

export function addTicker(doc: StudioDoc): StudioDoc {
  if (doc.tickers.length >= 2) return doc;
  return { ...doc, tickers: [...doc.tickers, { lines: [null, null, null], pos: "Bottom", set: {} }] };
}

export function removeTicker(doc: StudioDoc, index: number): StudioDoc {
  if (index === 0 || index >= doc.tickers.length) return doc;
  return { ...doc, tickers: doc.tickers.filter((_, i) => i !== index) };
}

export function addHolding(doc: StudioDoc, mk: "EQ" | "CR", sym: string): StudioDoc {
  if (doc.hold[mk].includes(sym)) return doc;
  return { ...doc, hold: { ...doc.hold, [mk]: [...doc.hold[mk], sym] } };
}

// "✕ sold": the symbol leaves the holdings and every holdings component.
export function sold(doc: StudioDoc, mk: "EQ" | "CR", sym: string): StudioDoc {
  return {
    ...doc,
    hold: { ...doc.hold, [mk]: doc.hold[mk].filter((s) => s !== sym) },
    comps: doc.comps.map((c) =>
      c.mk === mk && c.k === "hold" && (c.sel ?? []).includes(sym) ? { ...c, sel: (c.sel ?? []).filter((s) => s !== sym) } : c,
    ),
  };
}

export function newAlert(mk: Mk, grade: number, nowMs: number): Alert {
  return {
    who: "*",
    c: "chg",
    v: mk === "CR" ? 5 : mk === "EQ" ? 3 : 1,
    grade,
    freq: freqForGrade(grade),
    ch: "Toast + sound",
    exp: "Never",
    until: "",
    made: nowMs,
    id: newAlertId(nowMs),
    off: true,
  };
}

// Any change to an alert switches it off until it is turned on again;
// choosing a grade brings that grade's frequency.
export function editAlert(doc: StudioDoc, deckId: string, index: number, patch: Partial<Alert>): StudioDoc {
  const deck = doc.decks.find((d) => d.id === deckId);
  if (!deck || !deck.alerts[index]) return doc;
  const next: Alert = { ...deck.alerts[index], ...patch, off: true };
  if (patch.grade !== undefined) next.freq = freqForGrade(patch.grade);
  return updateDeck(doc, deckId, { alerts: deck.alerts.map((a, i) => (i === index ? next : a)) });
}

export function toggleAlert(doc: StudioDoc, deckId: string, index: number): StudioDoc {
  const deck = doc.decks.find((d) => d.id === deckId);
  if (!deck || !deck.alerts[index]) return doc;
  return updateDeck(doc, deckId, { alerts: deck.alerts.map((a, i) => (i === index ? { ...a, off: !a.off } : a)) });
}

export function deleteAlert(doc: StudioDoc, deckId: string, index: number): StudioDoc {
  const deck = doc.decks.find((d) => d.id === deckId);
  if (!deck) return doc;
  return updateDeck(doc, deckId, { alerts: deck.alerts.filter((_, i) => i !== index) });
}

export function toggleExchange(doc: StudioDoc, name: string, max: number): StudioDoc {
  const cr = doc.conn.cr.includes(name) ? doc.conn.cr.filter((x) => x !== name) : doc.conn.cr.length >= max ? doc.conn.cr : [...doc.conn.cr, name];
  return cr === doc.conn.cr ? doc : { ...doc, conn: { ...doc.conn, cr } };
}

// A level condition names one symbol: choosing it for an alert on any symbol
// picks the deck's first symbol. Its value is a level the price has not
// reached: at least 1 % away in the condition's direction (above for
// "crosses above", below for "falls below"), rounded outwards to three
// significant digits, so that the alert does not hold the moment it is on.
export function levelProposal(first: { s: string; px: number } | undefined, c: string): Partial<Alert> {
  if (!first) return {};
  return { who: first.s, v: levelAway(first.px, c === "dn" ? "dn" : "up") };
}

export function levelAway(px: number, dir: "up" | "dn"): number {
  if (!(px > 0)) return 0;
  const target = dir === "up" ? px * 1.01 : px * 0.99;
  const exp = Math.floor(Math.log10(target)) - 2;
  const step = 10 ** exp;
  // The small slack keeps a target that is a whole step already where it is.
  const n = dir === "up" ? Math.ceil(target / step - 1e-9) : Math.floor(target / step + 1e-9);
  return exp < 0 ? Number((n * step).toFixed(Math.min(-exp, 12))) : n * step;
}

// The value an alert takes when its condition is changed to c: a level a
// step away from the symbol's price, 5 % for a move; otherwise as it was.
export function valueForCond(cond: { id: string; unit: string; level?: boolean; label: string } | undefined, px: number | undefined, was: Alert["v"]): Alert["v"] {
  if (!cond) return was;
  if (cond.level) return px !== undefined && px > 0 ? levelAway(px, cond.id === "dn" ? "dn" : "up") : was;
  if (cond.unit === "%" && cond.label.startsWith("moves more than")) return 5;
  return was;
}

// A price rounded to a readable level: four significant digits.
export function roundLevel(x: number): number {
  if (!(x > 0)) return 0;
  const digits = Math.max(0, 3 - Math.floor(Math.log10(x)));
  return Number(x.toFixed(Math.min(digits, 10)));
}
