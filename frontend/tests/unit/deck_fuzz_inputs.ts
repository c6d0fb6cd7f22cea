// Inputs for the deck package reader: the packages of four seed studios,
// written as codes or .deck files and mutated as text or as structure. The
// unit fuzz test and the page test that sends what the reader accepts to
// the back end draw from the same inputs.
import { deckCode, deckFile, packageOf, type DeckPackage } from "../../src/studio/deck_package";
import type { StudioDoc } from "../../src/studio/doc";
import { comp, deck, doc, LEAD } from "./studio_fixture";

// mulberry32: small, fast and the same everywhere.
export function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  return { next, int, pick: <T>(xs: readonly T[]): T => xs[int(xs.length)] };
}
export type Random = ReturnType<typeof random>;

function seedDocs(): { d: StudioDoc; deckId: string }[] {
  const crypto = doc(
    [LEAD, comp("c2", { k: "hold", nm: "Mine", sel: ["BTC", "ETH"] }), comp("c3", { k: "rule", nm: "Movers", conds: [{ m: "chg", op: "≥", v: 2 }], by: "chg", n: 5 })],
    [deck("d1", ["c1", "c2", "c3"], { nm: "Crypto <b>deck</b>", alerts: [{ who: "BTC", c: "up", v: 1e5, grade: 3, ch: "Telegram message", id: "a1", made: 1, off: false }] })],
  );
  const news = {
    ...doc([{ id: "c1", mk: "NW", k: "nw_mine", nm: "Feeds", skip: [], list: ["blog.example"], kw: "rates, 금리" }], [deck("d1", ["c1"], { mk: "NW", nm: "뉴스", xsame: undefined })]),
    myFeeds: [{ s: "blog.example", short: "blog.example", feed: "https://blog.example/feed" }],
  };
  const index = doc([{ id: "c1", mk: "IX", k: "ix_mine", nm: "Codes", skip: [], list: ["KS11", "SPX"] }], [deck("d1", ["c1"], { mk: "IX", nm: "Levels", xsame: undefined })]);
  const stocks = doc(
    [comp("c1", { mk: "EQ", k: "pick", nm: "Korea", list: ["005930", "000660"], reg: "Asia", cty: "Korea" })],
    [deck("d1", ["c1"], { mk: "EQ", nm: "KR", xsame: undefined, alerts: [{ who: "*", c: "chg", v: 3, ch: "Webhook (your own address)" }] })],
  );
  return [crypto, news, index, stocks].map((d) => ({ d, deckId: "d1" }));
}

export const seeds: DeckPackage[] = seedDocs().map(({ d, deckId }) => packageOf(d, d.decks.find((x) => x.id === deckId)!, true));

const B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
const ODD = ["<", ">", "`", "\u0000", "\ud800", "😀", "\"", "\\", "{", "[", "-_", " ", "\n", "é"];

// A random JSON value, sometimes deep or wide.
function junk(r: Random, depth = 0): unknown {
  switch (r.int(depth > 3 ? 5 : 9)) {
    case 0: return r.next() * 1e6 - 5e5;
    case 1: return r.pick([true, false, null]);
    case 2: return r.pick(ODD).repeat(1 + r.int(3000));
    case 3: return r.pick(["pick", "hold", "lead", "rule", "feed", "nw_mine", "ix_mine", "up", "Show both", "__proto__", "CR", "NW"]);
    case 4: return "";
    case 5: return Array.from({ length: r.int(8) }, () => junk(r, depth + 1));
    case 6: return Object.fromEntries(Array.from({ length: r.int(8) }, () => [r.pick(["k", "nm", "__proto__", "bad key", "c", "list", "x".repeat(30), "ok_1"]), junk(r, depth + 1)]));
    case 7: return deepNest(r, 10 + r.int(3000));
    default: return Array(600 + r.int(2000)).fill(r.int(3) === 0 ? { k: "pick", nm: "p" } : 1);
  }
}

function deepNest(r: Random, n: number): unknown {
  let v: unknown = r.pick([1, "x", null]);
  for (let i = 0; i < n; i++) v = r.int(2) ? [v] : { k: v };
  return v;
}

// Changes one place of a package: a member replaced, removed or added.
function mutateValue(r: Random, v: unknown, depth = 0): unknown {
  if (Array.isArray(v) && v.length && r.int(3)) {
    const out = [...v];
    const i = r.int(out.length);
    const op = r.int(4);
    if (op === 0) out.splice(i, 1);
    else if (op === 1) out.push(...Array(r.int(700)).fill(out[i]));
    else out[i] = mutateValue(r, out[i], depth + 1);
    return out;
  }
  if (typeof v === "object" && v !== null && !Array.isArray(v) && r.int(4)) {
    const out: Record<string, unknown> = { ...(v as Record<string, unknown>) };
    const keys = Object.keys(out);
    const op = r.int(4);
    if (op === 0 && keys.length) delete out[r.pick(keys)];
    else if (op === 1) out[r.pick(["__proto__", "k", "nm", "kind", "v", "mk", "comps", "alerts", "feeds", "codes", "was", "zz zz"])] = junk(r);
    else if (keys.length) {
      const k = r.pick(keys);
      out[k] = mutateValue(r, out[k], depth + 1);
    }
    return out;
  }
  return junk(r, depth);
}

export const toCode = (json: string) => "TKW1:" + Buffer.from(json, "utf8").toString("base64");

// One input: a seed as a code or a file, mutated as text or as structure.
export function input(r: Random): string {
  const pkg = r.pick(seeds);
  const asCode = r.int(2) === 0;
  const structural = r.int(2) === 0 ? mutateValue(r, structuredClone(pkg)) : pkg;
  let text = asCode ? (structural === pkg ? deckCode(pkg) : toCode(JSON.stringify(structural))) : structural === pkg ? deckFile(pkg) : JSON.stringify(structural, null, 2);
  for (let n = 1 + r.int(3); n > 0; n--) text = mutateText(r, text, asCode);
  return text;
}

function mutateText(r: Random, t: string, asCode: boolean): string {
  if (t.length === 0) return r.pick(ODD);
  const i = r.int(t.length);
  switch (r.int(7)) {
    case 0: { // flip a byte
      const ch = String.fromCharCode(t.charCodeAt(i) ^ (1 << r.int(8)));
      return t.slice(0, i) + ch + t.slice(i + 1);
    }
    case 1: return t.slice(0, i); // cut
    case 2: { // repeat a piece
      const len = 1 + r.int(Math.min(400, t.length - i));
      return t.slice(0, i) + t.slice(i, i + len).repeat(2 + r.int(r.int(10) === 0 ? 2000 : 5)) + t.slice(i + len);
    }
    case 3: { // Base64 garbage inside a code
      if (!asCode) return t.slice(0, i) + r.pick(ODD) + t.slice(i);
      const n = 1 + r.int(20);
      const garbage = Array.from({ length: n }, () => (r.int(5) ? B64[r.int(B64.length)] : r.pick(ODD))).join("");
      return t.slice(0, Math.max(5, i)) + garbage + t.slice(Math.max(5, i) + n);
    }
    case 4: return r.pick(["", "  ", "TKW1:", "TKW1", "tkw1:", "TKW2:"]) + t.slice(r.int(6));
    case 5: return r.int(2) ? t : t.trim() + " ".repeat(r.int(3));
    default: return t; // unchanged: a valid input now and then
  }
}
