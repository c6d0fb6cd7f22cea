// Deck packages: one deck with the components it needs, written as a .deck
// file (indented JSON) or a deck code ("TKW1:" + Base64 of the UTF-8 compact
// JSON), and read back from either. A package may come from anyone, so the
// reader cleans it before anything of it reaches the studio: every text,
// list and object is bounded, markup characters are removed, and what is
// left is rebuilt field by field into components and alerts of the kinds
// this studio knows, so that the document stays readable.
import { newAlertId, serialiseDoc, type Alert, type Comp, type Deck, type MyFeed, type StudioDoc } from "./doc";
import { newComp } from "./edits";
import { isWebAddress } from "./publish";
import { isMarket, KINDS_OF, kindInfo, MARKET_INFO, type Kind, type Mk } from "./vocab";

export const PACKAGE_KIND = "tickwell.deck";
export const PACKAGE_VERSION = 1;
export const CODE_PREFIX = "TKW1:";

export const LIMITS = {
  chars: 400_000, // of the whole text, checked before decoding
  text: 2000,
  list: 500,
  keys: 60,
  comps: 40,
  alerts: 200,
  name: 60,
  // Packages are four levels deep; anything deeper is nobody's deck.
  depth: 8,
} as const;

export const TOO_LARGE = "This file is too large to be a deck.";
export const NOT_A_DECK = "This is not a deck code or a .deck file.";
export const NOT_TICKWELL = "This is not a Tickwell deck.";
export const UNNAMED = "Imported deck";
export const NO_ROOM = "Your studio has no room for this deck: it would grow larger than Tickwell can keep.";

// The most the back end keeps of the studio's document (UTF-8 bytes).
export const MAX_DOC_BYTES = 64 * 2 ** 20;
// The largest message the back end reads from a page, and room for the call's
// name, id and token around the document.
export const MAX_BRIDGE_MESSAGE = 16 * 2 ** 20;
const BRIDGE_OVERHEAD = 1024;
export const THEIRS = " (theirs)";
const SAFE_CHANNEL = "Toast + sound";

export type PackComp = Omit<Comp, "id" | "imp">;
export type PackAlert = Alert & { was?: string };
export interface PackFeed {
  s: string;
  feed: string;
}

export interface DeckPackage {
  kind: typeof PACKAGE_KIND;
  v: typeof PACKAGE_VERSION;
  nm: string;
  mk: Mk;
  comps: PackComp[];
  xsame?: string;
  alerts: PackAlert[];
  feeds: PackFeed[];
  codes: string[];
}

// ---- export -----------------------------------------------------------------

// A delivery choice that would need a token or an address on the other side.
export const needsLink = (ch: string | undefined) => /Webhook|WhatsApp|Telegram|Discord|Slack|Email/.test(ch ?? "");

const unique = (xs: Iterable<string>) => [...new Set(xs)];

function deckComps(doc: StudioDoc, deck: Deck): Comp[] {
  const byId = new Map(doc.comps.map((c) => [c.id, c]));
  return deck.comps.map((id) => byId.get(id)).filter((c): c is Comp => c !== undefined);
}

// The package of one deck; holdings components only when asked for.
export function packageOf(doc: StudioDoc, deck: Deck, withHoldings: boolean): DeckPackage {
  const comps = deckComps(doc, deck).filter((c) => withHoldings || c.k !== "hold");
  const used = new Set(comps.filter((c) => c.mk === "NW").flatMap((c) => c.list ?? []));
  const pkg: DeckPackage = {
    kind: PACKAGE_KIND,
    v: PACKAGE_VERSION,
    nm: deck.nm,
    mk: deck.mk,
    comps: comps.map((c) => {
      const { id: _id, imp: _imp, ...rest } = structuredClone(c);
      return rest;
    }),
    xsame: deck.xsame,
    alerts: deck.alerts.map((a) => (needsLink(a.ch) ? { ...a, ch: SAFE_CHANNEL, was: a.ch } : { ...a })),
    feeds: doc.myFeeds.filter((f) => used.has(f.s)).map((f) => ({ s: f.s, feed: f.feed })),
    codes: unique(comps.filter((c) => c.k === "ix_mine").flatMap((c) => c.list ?? [])),
  };
  if (pkg.xsame === undefined) delete pkg.xsame;
  return pkg;
}

// What goes with a deck and what stays, for the export dialog.
export function exportSummary(doc: StudioDoc, deck: Deck) {
  const comps = deckComps(doc, deck);
  const all = packageOf(doc, deck, true);
  return {
    comps: comps.filter((c) => c.k !== "hold").length,
    holdings: comps.filter((c) => c.k === "hold").length,
    alerts: deck.alerts.length,
    linked: deck.alerts.filter((a) => needsLink(a.ch)).length,
    feeds: all.feeds.length,
    codes: all.codes.length,
  };
}

export const deckFile = (pkg: DeckPackage) => JSON.stringify(pkg, null, 2);

function toBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let bin = "";
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

function fromBase64(code: string): string {
  const bin = atob(code.replace(/\s+/g, ""));
  const bytes = Uint8Array.from(bin, (ch) => ch.charCodeAt(0));
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

export const deckCode = (pkg: DeckPackage) => CODE_PREFIX + toBase64(JSON.stringify(pkg));

// ---- cleaning ------------------------------------------------------------------

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const KEY = /^\w{1,24}$/;

// A text cut to n characters, never through the middle of a character pair.
function cut(s: string, n: number): string {
  if (s.length <= n) return s;
  const code = s.charCodeAt(n - 1);
  return s.slice(0, code >= 0xd800 && code <= 0xdbff ? n - 1 : n);
}

// Half of a UTF-16 character pair on its own is no Unicode text: JSON.stringify
// writes it as an escape that the back end's JSON reader refuses, and with it
// the whole document. Each becomes U+FFFD, as String.prototype.toWellFormed does.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
export const wellFormed = (s: string) => s.replace(LONE_SURROGATE, "\ufffd");

export const cleanText = (s: string) => cut(wellFormed(s).replace(/[<>`]/g, ""), LIMITS.text);

// A top N as the studio's own field takes it: a whole number from 1 to 50
// (the back end reads it as a 64-bit integer, which 1e20 is not), or "" for
// a field left empty. Anything else is no count at all.
export const TOP_N = { min: 1, max: 50 } as const;
export function cleanTopN(v: unknown): number | "" | undefined {
  if (typeof v === "string" && v.trim() === "") return "";
  const n = typeof v === "number" ? v : typeof v === "string" ? Number(v) : NaN;
  if (!Number.isFinite(n)) return undefined;
  return Math.min(TOP_N.max, Math.max(TOP_N.min, Math.round(n)));
}

// ---- feed addresses -----------------------------------------------------------

// Where a feed of a package would send the program's requests every few
// minutes: its host, and whether that host is this machine or its network.
export interface FeedHost {
  href: string; // the address as the URL parser reads it, which is what gets fetched
  host: string; // host[:port], for the preview
  local: boolean; // loopback, private, link-local or otherwise not a public host
}

function ipv4Local(a: number[]): boolean {
  const [x, y] = a;
  return (
    x === 0 || // "this network"
    x === 10 ||
    x === 127 ||
    (x === 100 && y >= 64 && y <= 127) || // shared address space (carrier NAT)
    (x === 169 && y === 254) ||
    (x === 172 && y >= 16 && y <= 31) ||
    (x === 192 && y === 168) ||
    x >= 224 // multicast and reserved
  );
}

function ipv6Local(h: string): boolean {
  const lower = h.toLowerCase();
  if (lower === "::" || lower === "::1") return true;
  // An IPv4 address written as IPv6 (::ffff:7f00:1 once the parser is done with it).
  const mapped = /^::ffff:([0-9a-f]{1,4}):([0-9a-f]{1,4})$/.exec(lower);
  if (mapped) {
    const hi = parseInt(mapped[1], 16);
    const lo = parseInt(mapped[2], 16);
    return ipv4Local([hi >> 8, hi & 255, lo >> 8, lo & 255]);
  }
  const first = parseInt(lower.split(":")[0] || "0", 16);
  return (first & 0xfe00) === 0xfc00 || (first & 0xffc0) === 0xfe80; // unique local, link-local
}

// The host of a feed address; null when it is no http(s) address.
export function feedHost(address: string): FeedHost | null {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  const name = url.hostname.toLowerCase().replace(/\.$/, "");
  let local: boolean;
  if (name.startsWith("[")) local = ipv6Local(name.slice(1, -1));
  else if (/^\d+\.\d+\.\d+\.\d+$/.test(name)) local = ipv4Local(name.split(".").map(Number));
  // Names that mean this machine or its own network, never a publisher.
  else local = !name.includes(".") || /(^|\.)(localhost|local|localdomain|internal|lan|home\.arpa)$/.test(name);
  return { href: url.href, host: url.host, local };
}

// Texts lose "<", ">" and backquotes and are cut; lists are cut; objects keep
// the first keys with plain names; everything else becomes null.
export function cleanValue(v: unknown, depth = 0): unknown {
  if (typeof v === "string") return cleanText(v);
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "boolean" || v === null) return v;
  if (depth >= LIMITS.depth) return null;
  if (Array.isArray(v)) return v.slice(0, LIMITS.list).map((x) => cleanValue(x, depth + 1));
  if (isObj(v)) {
    const out: Record<string, unknown> = {};
    let kept = 0;
    for (const k of Object.keys(v)) {
      if (kept >= LIMITS.keys) break;
      if (k === "__proto__" || !KEY.test(k)) continue;
      out[k] = cleanValue(v[k], depth + 1);
      kept++;
    }
    return out;
  }
  return null;
}

const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const objs = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter(isObj) : []);

const COMP_TEXTS = ["by", "reg", "cty", "ex", "at", "sec", "ind", "set", "cat", "stable", "lang", "topic", "kw"] as const;

// A cleaned component object as a component of the package's market; null
// for a kind that market does not have.
function compOf(o: Record<string, unknown>, mk: Mk): PackComp | null {
  const k = o.k;
  if (typeof k !== "string" || !(KINDS_OF[mk] as readonly string[]).includes(k)) return null;
  const c: PackComp = { mk, k: k as Kind, nm: str(o.nm) ?? "", skip: texts(o.skip) };
  for (const key of COMP_TEXTS) {
    const v = str(o[key]);
    if (v !== undefined) c[key] = v;
  }
  if (o.sel !== undefined) c.sel = texts(o.sel);
  if (o.list !== undefined) c.list = texts(o.list);
  const n = cleanTopN(o.n);
  if (n !== undefined) c.n = n;
  if (o.conds !== undefined)
    c.conds = objs(o.conds)
      .filter((x) => typeof x.m === "string" && typeof x.op === "string")
      .slice(0, 3)
      .map((x) => ({ m: x.m as string, op: x.op as string, v: typeof x.v === "number" || typeof x.v === "string" ? x.v : "" }));
  return c;
}

function alertOf(o: Record<string, unknown>): PackAlert | null {
  if (typeof o.c !== "string") return null;
  const grade = typeof o.grade === "number" && Number.isInteger(o.grade) && o.grade >= 1 && o.grade <= 3 ? o.grade : 2;
  const a: PackAlert = { who: str(o.who) ?? "*", c: o.c, v: typeof o.v === "number" || typeof o.v === "string" ? o.v : 0, grade };
  for (const key of ["freq", "ch", "exp", "until", "was"] as const) {
    const v = str(o[key]);
    if (v !== undefined) a[key] = v;
  }
  return a;
}

// "refused": feeds of the package left out for their address.
export type ReadResult =
  | { kind: "empty" }
  | { kind: "ok"; pkg: DeckPackage; refused: PackFeed[] }
  | { kind: "bad"; error: string };

const bad = (error: string): ReadResult => ({ kind: "bad", error });

// Reads a pasted code or a .deck file's text. Never throws.
export function readPackage(input: string): ReadResult {
  const t = input.trim();
  if (t === "") return { kind: "empty" };
  if (t.length > LIMITS.chars) return bad(TOO_LARGE);
  let raw: unknown;
  try {
    raw = JSON.parse(t.startsWith(CODE_PREFIX) ? fromBase64(t.slice(CODE_PREFIX.length)) : t);
  } catch {
    return bad(NOT_A_DECK);
  }
  try {
    if (!isObj(raw) || raw.kind !== PACKAGE_KIND || raw.v !== PACKAGE_VERSION || !isMarket(raw.mk) || !Array.isArray(raw.comps))
      return bad(NOT_TICKWELL);
    return { kind: "ok", ...cleanPackage(raw, raw.mk) };
  } catch {
    return bad(NOT_TICKWELL);
  }
}

function cleanPackage(raw: Record<string, unknown>, mk: Mk): { pkg: DeckPackage; refused: PackFeed[] } {
  const name = cleanValue(raw.nm);
  const nm = typeof name === "string" && name.trim() ? cut(name.trim(), LIMITS.name) : UNNAMED;
  const comps = objs(cleanValue(raw.comps))
    .map((c) => compOf(c, mk))
    .filter((c): c is PackComp => c !== null)
    .slice(0, LIMITS.comps);
  // News decks carry no alerts.
  const alerts =
    mk === "NW"
      ? []
      : objs(cleanValue(raw.alerts))
          .map(alertOf)
          .filter((a): a is PackAlert => a !== null)
          .slice(0, LIMITS.alerts);
  // A feed is read by the program once it is on a line: only web addresses,
  // and from a package only public ones, never this machine or its network.
  // The address is kept as the URL parser reads it, so that the host shown
  // is the host fetched.
  const feeds: PackFeed[] = [];
  const refused: PackFeed[] = [];
  for (const f of objs(cleanValue(raw.feeds))) {
    if (typeof f.s !== "string" || f.s.trim() === "" || typeof f.feed !== "string" || !isWebAddress(f.feed)) continue;
    const host = feedHost(f.feed);
    if (!host) continue;
    (host.local ? refused : feeds).push({ s: f.s.trim(), feed: host.href });
  }
  const codes = unique(texts(cleanValue(raw.codes)).map((c) => c.trim()).filter((c) => c !== ""));
  const pkg: DeckPackage = { kind: PACKAGE_KIND, v: PACKAGE_VERSION, nm, mk, comps, alerts, feeds, codes };
  if (mk === "CR") pkg.xsame = raw.xsame === "Show both" ? "Show both" : "Merge";
  return { pkg, refused };
}

// ---- preview -----------------------------------------------------------------------

export const HOLDINGS_NOTE = "— arrives as a hand-picked list";
export const RECONNECT_NOTE = "— some need their channel reconnected";

export const LOCAL_FEED_NOTE = "— not added: a local or private address";

const feedOf = (f: PackFeed) => ({ name: f.s, host: feedHost(f.feed)?.host ?? "" });

export function previewOf(pkg: DeckPackage, refused: PackFeed[] = []) {
  return {
    name: pkg.nm,
    market: MARKET_INFO[pkg.mk].name,
    comps: pkg.comps.map((c) => ({ name: c.nm || "Unnamed", kind: kindInfo(c.k).name, note: c.k === "hold" ? HOLDINGS_NOTE : "" })),
    alerts: pkg.alerts.length,
    reconnect: pkg.alerts.some((a) => a.was !== undefined),
    feeds: pkg.feeds.map(feedOf),
    refused: refused.map(feedOf),
    codes: pkg.codes,
  };
}

// ---- import ----------------------------------------------------------------------------

export interface ImportIds {
  comp(): string;
  deck(): string;
}

export interface Imported {
  doc: StudioDoc;
  deckId: string;
  feeds: MyFeed[]; // the feeds that joined the document
}

// A name not among the taken ones: the name itself, else the name with the
// first free number, "My crypto (2)", "My crypto (3)"… A name that already
// ends in such a number counts on from its stem.
export function distinctName(name: string, taken: ReadonlySet<string>): string {
  if (name === "" || !taken.has(name)) return name;
  const stem = name.replace(/ \(\d+\)$/, "");
  for (let n = 2; ; n++) {
    const next = `${stem} (${n})`;
    if (!taken.has(next)) return next;
  }
}

// Adds the package as a new deck with new components; nothing that is there
// changes but the selected deck of the package's market. Holdings arrive as
// hand-picked lists, alerts switched off, feeds and codes as the user's own.
// A deck or component name that is taken gets a number, so that tabs, line
// lists and search tell the imported ones from those that were there.
export function importPackage(
  doc: StudioDoc,
  pkg: DeckPackage,
  ids: ImportIds,
  opts: { now: number; koreanScope: boolean; knownSource(name: string): boolean },
): Imported {
  const mk = pkg.mk;
  const compNames = new Set(doc.comps.map((c) => c.nm));
  const comps: Comp[] = pkg.comps.map((pc) => {
    const id = ids.comp();
    let c: Comp;
    if (pc.k === "hold") {
      c = { ...newComp(id, mk, "pick", opts.koreanScope), nm: pc.nm + THEIRS, list: [...(pc.sel ?? [])], skip: [...pc.skip] };
    } else {
      c = { ...structuredClone(pc), id };
      if (mk === "EQ" && opts.koreanScope) Object.assign(c, { reg: "Asia", cty: "Korea", ex: "All" });
    }
    c.imp = true;
    c.nm = distinctName(c.nm, compNames);
    compNames.add(c.nm);
    return c;
  });
  const deck: Deck = {
    id: ids.deck(),
    mk,
    nm: distinctName(pkg.nm, new Set(doc.decks.map((d) => d.nm))),
    comps: comps.map((c) => c.id),
    alerts: pkg.alerts.map((a) => ({ ...structuredClone(a), id: newAlertId(opts.now), made: opts.now, off: true })),
    imp: true,
  };
  if (mk === "CR") deck.xsame = pkg.xsame === "Show both" ? "Show both" : "Merge";

  const feeds: MyFeed[] = [];
  for (const f of pkg.feeds)
    if (!opts.knownSource(f.s) && !doc.myFeeds.some((m) => m.s === f.s) && !feeds.some((m) => m.s === f.s))
      feeds.push({ s: f.s, short: f.s, feed: f.feed });
  const ixs = [...doc.conn.ixs, ...pkg.codes.filter((c) => !doc.conn.ixs.includes(c))];

  return {
    doc: {
      ...doc,
      comps: [...doc.comps, ...comps],
      decks: [...doc.decks, deck],
      deck: { ...doc.deck, [mk]: deck.id },
      myFeeds: [...doc.myFeeds, ...feeds],
      conn: { ...doc.conn, ixs },
    },
    deckId: deck.id,
    feeds,
  };
}

// Whether the document still fits what the back end keeps once the package
// is in it; a deck that does not fit is refused at import, never at saving.
export function roomFor(doc: StudioDoc, pkg: DeckPackage): boolean {
  const ids = { comp: () => "c0000000", deck: () => "d0000000" };
  const { doc: after } = importPackage(doc, pkg, ids, { now: Date.now(), koreanScope: true, knownSource: () => false });
  const text = serialiseDoc(after);
  if (text.length * 3 > MAX_DOC_BYTES && new TextEncoder().encode(text).length > MAX_DOC_BYTES) return false;
  // The document also travels as one text inside a bridge message, escaped.
  const sent = JSON.stringify(text);
  return sent.length * 3 + BRIDGE_OVERHEAD <= MAX_BRIDGE_MESSAGE ||
    new TextEncoder().encode(sent).length + BRIDGE_OVERHEAD <= MAX_BRIDGE_MESSAGE;
}
