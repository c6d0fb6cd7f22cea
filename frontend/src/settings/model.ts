// What the settings page shows, as plain data computed from the settings
// record, the layout and the other answers of the back end: which value of
// each control is lit, the line labels and deck cards, the colour groups,
// the preview's sample quotes, and the check of what the store kept. No DOM
// here, so that the mapping can be tested on its own.
import { type LineInfo, type LineStyle, type Quote, type Settings, fullStyle, num, str } from "../style/records";
import type { PlatformWords } from "../style/platform_words";
import {
  ALERT_COLOURS,
  BACKGROUNDS,
  type Choice,
  type ColourChoice,
  EXTRA_BACKGROUNDS,
  TEXT_COLOURS,
  VIVID_BACKGROUNDS,
  luminance,
  parseHex,
} from "../style/vocab";

export const LINES = [1, 2, 3, 4, 5, 6] as const;

// Settings lines 1–3 are the first bar's, 4–6 the second bar's.
export function lineLabel(n: number): string {
  return n <= 3 ? `Line ${n}` : `Bar 2 · Line ${n - 3}`;
}

// The deck on settings line n: the first layout entry that uses style n − 1.
export function deckOn(layout: readonly LineInfo[], n: number): LineInfo | null {
  return layout.find((info) => num(info.sty) === n - 1) ?? null;
}

export const NO_DECK = "no deck yet";

export function tabSubtitle(layout: readonly LineInfo[], n: number): string {
  const deck = deckOn(layout, n);
  return deck ? str(deck.name) || NO_DECK : NO_DECK;
}

// ---- segmented rows ----

export interface SegmentRow {
  key: string;
  title: string;
  choices: readonly Choice[];
  // The value lit when the setting is empty or unset.
  empty?: string;
  // A zero counts as empty (numbers whose 0 means "the default").
  zeroIsEmpty?: boolean;
}

const c = (value: string, label: string): Choice => ({ value, label });

export const POSITION: SegmentRow = {
  key: "position",
  title: "Position",
  choices: [c("top", "Top"), c("bottom", "Bottom"), c("free", "Where I dragged it")],
  empty: "top",
};
export const SPACE: SegmentRow = {
  key: "space",
  title: "Screen space",
  choices: [c("reserve", "Reserve space"), c("float", "Float on top")],
  empty: "reserve",
};
export const HANDLE: SegmentRow = {
  key: "handle",
  title: "Handle side",
  choices: [c("right", "Right"), c("left", "Left")],
  empty: "right",
};
export const MOUSE: SegmentRow = {
  key: "mouse",
  title: "Mouse over the bar",
  choices: [c("pass", "Pass through"), c("take", "Take")],
  empty: "pass",
};
export const SPAN: SegmentRow = {
  key: "span",
  title: "Across monitors",
  choices: [c("one", "One monitor"), c("join", "Join all monitors")],
  empty: "one",
};
export const FULL_HIDE: SegmentRow = {
  key: "fullHide",
  title: "Full-screen apps",
  choices: [c("on", "Step aside"), c("off", "Stay on top")],
  empty: "on",
};
export const AUTO_HIDE: SegmentRow = {
  key: "autoHide",
  title: "Auto-hide",
  choices: [c("off", "Off"), c("on", "On")],
  empty: "off",
};
export const AUTOSTART: SegmentRow = {
  key: "autostart",
  title: "Start with Windows",  // replaced by the platform's own words (autostartRow)
  choices: [c("on", "On"), c("off", "Off")],
};
export const KEEP: SegmentRow = {
  key: "keep",
  title: "Keep the Report's records",
  choices: [c("", "Always"), c("365", "1 year"), c("90", "90 days"), c("30", "30 days")],
  empty: "",
};
export const ERRORS: SegmentRow = {
  key: "errors",
  title: "Error reports",
  choices: [c("on", "Send"), c("off", "Don't send")],
  empty: "on",
};
export const USAGE: SegmentRow = {
  key: "usage",
  title: "Usage statistics",
  choices: [c("on", "Send"), c("off", "Don't send")],
  empty: "on",
};
export const BLINK: SegmentRow = {
  key: "blink",
  title: "Blink speed",
  choices: [c("1600", "Slow · 1.6 s"), c("900", "Normal · 0.9 s"), c("500", "Fast · 0.5 s"), c("250", "Very fast · 0.25 s")],
  empty: "900",
  zeroIsEmpty: true,
};
export const MARK: SegmentRow = {
  key: "mark",
  title: "Then underline for",
  choices: [c("0", "Off"), c("30", "30 s"), c("60", "1 min"), c("300", "5 min"), c("900", "15 min"), c("3600", "1 hour")],
  empty: "60",
};

// Line rows (each writes that line's style).
export const ROWS: SegmentRow = { key: "rows", title: "Rows", choices: [c("1", "One row"), c("2", "Two rows")], empty: "1", zeroIsEmpty: true };
export const ICON: SegmentRow = {
  key: "icon",
  title: "Icons",
  choices: [c("auto", "Auto"), c("on", "Always"), c("off", "Never")],
  empty: "auto",
};
export const SHOW: SegmentRow = { key: "show", title: "Symbol shown as", choices: [c("sym", "Symbol"), c("name", "Name")], empty: "sym" };
export const MOTION: SegmentRow = {
  key: "motion",
  title: "Motion",
  choices: [c("scroll", "Scroll"), c("page", "Page"), c("still", "Still")],
  empty: "scroll",
};
export const GAP: SegmentRow = {
  key: "gap",
  title: "Spacing",
  choices: [c("compact", "Compact"), c("normal", "Normal"), c("wide", "Wide")],
  empty: "normal",
};
export const LABEL: SegmentRow = { key: "label", title: "Line name", choices: [c("show", "Show"), c("hide", "Hide")], empty: "show" };

// The value of a row that the page lights: the setting as text (true/false
// as "on"/"off"), or the row's empty value when the setting is unset.
export function selected(row: SegmentRow, raw: unknown): string {
  let v: string;
  if (typeof raw === "boolean") v = raw ? "on" : "off";
  else if (typeof raw === "number") v = raw === 0 && row.zeroIsEmpty ? "" : String(raw);
  else v = str(raw);
  return v === "" && row.empty !== undefined ? row.empty : v;
}

// The monitor choices: the main monitor, then each monitor by its label.
export function monitorChoices(labels: readonly string[]): Choice[] {
  return [c("0", "Main"), ...labels.map((label, i) => c(String(i + 1), label))];
}

// ---- "Start with Windows" ----

export interface StartupRow {
  // The lit value ("on" / "off"), or "" when nothing is known.
  value: string;
  // Packaged: every button only opens the system's start-up settings.
  opensSystem: boolean;
}

// ---- the platform's own words ----

export function autostartRow(words: PlatformWords): SegmentRow {
  return { ...AUTOSTART, title: words.startup };
}

export function startupRow(settings: Settings, isStore: boolean, storeStartup: string): StartupRow {
  if (isStore) return { value: storeStartup === "on" ? "on" : "off", opensSystem: true };
  return { value: settings.autostart === true ? "on" : "off", opensSystem: false };
}

// ---- alerts ----

export const GRADE_ACTIONS: readonly Choice[] = [c("blink", "Blink"), c("sound", "Sound"), c("toast", "Notification"), c("bar", "Whole line")];

// The action words of a grade's list, in the list's order.
export function gradeActions(settings: Settings, grade: number): string[] {
  return str(settings[`grade${grade}`])
    .split(",")
    .map((w) => w.trim())
    .filter((w) => w !== "");
}

// Slider values, with their defaults where the setting is missing.
export function volumeOf(settings: Settings): number {
  return typeof settings.volume === "number" ? settings.volume : 70;
}
export function flashOf(settings: Settings): number {
  return num(settings.flash) || 4;
}
// A sound tried in the settings plays at the volume, or at 60 when that is
// 0 or missing, so that it is heard even when alerts are silent.
export function tryVolume(settings: Settings): number {
  return num(settings.volume) || 60;
}

// The Set calls that give a line the look style again, key by key (after a
// reset, the undo).
export function restoreSteps(style: Required<LineStyle>): [string, string][] {
  return (Object.keys(style) as (keyof LineStyle)[]).map((key) => [key, String(style[key])]);
}

export function styleOfLine(settings: Settings, n: number): Required<LineStyle> {
  return fullStyle(Array.isArray(settings.lines) ? settings.lines[n - 1] : undefined);
}

// ---- colours ----

export interface ColourGroup {
  name: string;
  choices: readonly ColourChoice[];
}

// Mid greys: channels within 16 of each other, red between 50 and 190.
function midGrey(colour: string): boolean {
  const { r, g, b } = parseHex(colour);
  return Math.max(r, g, b) - Math.min(r, g, b) <= 16 && r >= 50 && r <= 190;
}

export function backgroundGroups(): ColourGroup[] {
  const plain = BACKGROUNDS.filter((row) => !VIVID_BACKGROUNDS.includes(row));
  const greys = plain.filter((row) => midGrey(row.colour));
  const light = plain.filter((row) => !greys.includes(row) && luminance(row.colour) > 0.6);
  const dark = plain.filter((row) => !greys.includes(row) && !light.includes(row));
  return [
    { name: "Dark", choices: dark },
    { name: "Greys", choices: greys },
    { name: "Light", choices: light },
    { name: "Vivid", choices: VIVID_BACKGROUNDS },
  ];
}

export function textGroups(): ColourGroup[] {
  const light = TEXT_COLOURS.filter((row) => luminance(row.colour) > 0.4);
  return [
    { name: "Light and grey", choices: light },
    { name: "Dark", choices: TEXT_COLOURS.filter((row) => !light.includes(row)) },
  ];
}

export function alertGroups(): ColourGroup[] {
  return [{ name: "Alert colours", choices: ALERT_COLOURS }];
}

export const OWN_COLOUR_START = "#4A7FD0";

// How a colour button names its value: the table's label, "My colour · "
// and the colour for an own one; names the table does not know read as the
// row they fall back to.
export function colourName(table: readonly ColourChoice[], value: unknown, extra: readonly ColourChoice[] = []): string {
  const v = str(value);
  if (v.startsWith("#")) return `My colour · ${v.toUpperCase()}`;
  return (table.find((r) => r.value === v) ?? extra.find((r) => r.value === v) ?? table[0]).label;
}

export function backgroundName(value: unknown): string {
  return colourName(BACKGROUNDS, value, EXTRA_BACKGROUNDS);
}

// ---- deck cards ----

export interface DeckCard {
  tag: string;
  name: string;
  syms: string[];
  // "+n" for the symbols beyond the first four, or "".
  more: string;
  count: string;
  unit: string;
  mark: string;
  text: string;
  studioButton: boolean;
}

// The first four index labels of the index table, and its size.
const INDEX_LABELS = ["S&P 500", "NASDAQ 100", "DOW JONES", "VIX"];
const INDEX_COUNT = 10;

// A key's symbol: the text after its last ":" ("c:BTC" → BTC,
// "x:binance/USDT:SOL" → SOL, "s:005930" → 005930).
function symOfKey(key: string): string {
  const i = key.lastIndexOf(":");
  return i >= 0 ? key.slice(i + 1) : key;
}

function firstFour(keys: readonly string[]): { syms: string[]; more: string } {
  const syms = keys.slice(0, 4).map(symOfKey);
  return { syms, more: keys.length > 4 ? `+${keys.length - 4}` : "" };
}

export function deckCard(info: LineInfo | null): DeckCard {
  if (!info) {
    return {
      tag: "",
      name: "No deck on this line",
      syms: [],
      more: "",
      count: "",
      unit: "",
      mark: "",
      text: "Put a crypto deck on this line in the studio. Stock, index and news decks come in later versions. The look you set here waits for it.",
      studioButton: true,
    };
  }
  const keys = Array.isArray(info.keys) ? info.keys.filter((k): k is string => typeof k === "string") : [];
  const name = str(info.name);
  switch (str(info.kind)) {
    case "news":
      return {
        tag: "NEWS DECK",
        name,
        syms: [],
        more: "",
        count: String(keys.length),
        unit: "HEADLINES",
        mark: "RSS",
        text: "Built in the studio. Headlines come straight from each publisher's feed, read every five minutes. In Take, a click on one opens the article.",
        studioButton: true,
      };
    case "stock":
      return {
        tag: "STOCK DECK",
        name,
        ...firstFour(keys),
        count: String(keys.length),
        unit: "SYMBOLS",
        mark: "BROKER",
        text: "Built in the studio, priced by your own broker connection. Change it there; the line follows.",
        studioButton: true,
      };
    case "index":
      return {
        tag: "INDICATORS · DEMO",
        name,
        syms: INDEX_LABELS,
        more: `+${INDEX_COUNT - INDEX_LABELS.length}`,
        count: String(INDEX_COUNT),
        unit: "INDICATORS",
        mark: "IDX",
        text: "Demo — delayed quotes, refreshed once a minute. The released app gets indexes from your broker or a data service you choose.",
        studioButton: false,
      };
    default: {
      const owned = info.owned === true;
      return {
        tag: owned ? "CRYPTO DECK" : "SAMPLE DECK",
        name,
        ...firstFour(keys),
        count: String(keys.length),
        unit: "COINS",
        mark: "USD",
        text: owned
          ? "Built in the studio. Change it there; the line follows."
          : "Ten coins, live from public exchange feeds. Put your own deck on the bar in the studio.",
        studioButton: true,
      };
    }
  }
}

// ---- preview ----

function sample(kind: string, sym: string, name: string, price: number, change: number, chg: number): Quote {
  return { kind, sym, name, price, open: price - change, chg, ccy: "USD", ts: 0 };
}

const CRYPTO_SAMPLES: readonly Quote[] = [
  sample("crypto", "BTC", "Bitcoin", 82846, 330, 0.4),
  sample("crypto", "ETH", "Ethereum", 2504, -15.37, -0.61),
  sample("crypto", "SOL", "Solana", 109.45, 1.23, 1.14),
  sample("crypto", "XRP", "XRP", 1.39, -0.0114, -0.81),
];
const INDEX_SAMPLES: readonly Quote[] = [
  sample("index", "SPX", "S&P 500", 7811.54, 46.18, 0.59),
  sample("index", "KOSPI", "Korea Composite Stock Price Index", 6625.93, -177.97, -2.62),
  sample("index", "GOLD", "Gold futures · COMEX", 4216.3, 59.3, 1.43),
  sample("index", "US10Y", "US 10-year Treasury yield", 5.24, 0.01, 0.25),
];

// The tag on a preview item whose price is a sample, not the market's.
export const SAMPLE_TAG = "SAMPLE";
export const PREVIEW_ITEMS = 4;

// The four items of a line's preview: the line's own quotes that have a
// price (the live ones), then samples, each tagged as a sample, to make up
// four. line is the deck's number in the layout (0 when no deck is on it).
// The third item shows as fired.
export function previewQuotes(kind: unknown, quotes: readonly Quote[] = [], line = 0): Quote[] {
  const live = line > 0 ? quotes.filter((q) => num(q.line) === line && num(q.price) > 0).slice(0, PREVIEW_ITEMS) : [];
  const shown = new Set(live.map((q) => str(q.sym)));
  const samples = (str(kind) === "index" ? INDEX_SAMPLES : CRYPTO_SAMPLES)
    .filter((q) => !shown.has(str(q.sym)))
    .slice(0, PREVIEW_ITEMS - live.length)
    .map((q) => ({ ...q, tag: SAMPLE_TAG }));
  return [...live.map((q) => ({ ...q, line: 1 })), ...samples];
}
export const FIRED_INDEX = 2;

// What the caption under the preview says about its prices.
export function previewCaption(items: readonly Quote[]): string {
  const samples = items.filter((q) => q.tag === SAMPLE_TAG).length;
  if (samples === 0) return "Live prices of this line.";
  if (samples === items.length) return "Sample prices — this line has no live prices yet.";
  return "Live prices of this line; the items tagged SAMPLE show sample prices.";
}

// The layout number (1-based) of the deck on settings line n, 0 for none.
export function layoutLineOf(layout: readonly LineInfo[], n: number): number {
  return layout.findIndex((info) => num(info.sty) === n - 1) + 1;
}

// ---- links ----

export type LinkTargets = Record<string, [string, string][]>;

export interface LinkRow {
  kind: string;
  title: string;
  key: string;
  urlKey: string;
  value: string;
  url: string;
  options: Choice[];
  custom: boolean;
}

const LINK_KINDS = [
  { kind: "crypto", title: "Crypto", key: "linkCrypto", urlKey: "linkCryptoURL" },
  { kind: "stock", title: "Stocks", key: "linkStock", urlKey: "linkStockURL" },
  { kind: "index", title: "Indexes", key: "linkIndex", urlKey: "linkIndexURL" },
];

// Reads the link-target table's JSON: kind → list of [target, label].
export function linkTargetsOf(value: unknown): LinkTargets {
  const out: LinkTargets = {};
  if (typeof value !== "object" || value === null || Array.isArray(value)) return out;
  for (const [kind, list] of Object.entries(value)) {
    if (!Array.isArray(list)) continue;
    out[kind] = list
      .filter((p): p is [string, string] => Array.isArray(p) && typeof p[0] === "string" && typeof p[1] === "string")
      .map((p) => [p[0], p[1]]);
  }
  return out;
}

// The three link rows. A stored target that the table lacks (or a table that
// could not be had) still shows, by its own name, so the list never lies
// about the setting.
export function linkRows(settings: Settings, targets: LinkTargets): LinkRow[] {
  return LINK_KINDS.map(({ kind, title, key, urlKey }) => {
    const value = str(settings[key]) || "tradingview";
    const options = (targets[kind] ?? []).map(([v, label]) => c(v, label));
    if (!options.some((o) => o.value === value)) options.unshift(c(value, value));
    return { kind, title, key, urlKey, value, url: str(settings[urlKey]), options, custom: value === "custom" };
  });
}

// The chosen trading program's file name: the last element of its path.
export function programName(path: unknown): string {
  const p = str(path);
  const name = p.split(/[\\/]/).pop() ?? "";
  return name || "Not chosen";
}

// ---- what the store kept ----

const LINE_NUMBER_KEYS = new Set(["size", "alpha"]);
const GLOBAL_NUMBER_KEYS = new Set(["monitor", "volume", "flash", "blink", "mark"]);

// After Set(line, key, value): a sentence saying what the store kept when it
// did not take the value, or null when it did (or when the key's effect is
// not a plain store of the value, as for the grade toggles).
export function refusal(settings: Settings, line: number, key: string, value: string): string | null {
  const onLine = line >= 1 && line <= 6;
  let stored: unknown;
  let want: unknown = value;
  if (onLine) {
    const style = (Array.isArray(settings.lines) ? settings.lines[line - 1] : undefined) as Record<string, unknown> | undefined;
    if (!style || !(key in style)) return null;
    stored = style[key];
    if (key === "rows") want = value === "2" ? 2 : 1;
    else if (LINE_NUMBER_KEYS.has(key)) want = Number(value);
  } else {
    if (/^grade[123]$/.test(key) || !(key in settings)) return null;
    stored = settings[key];
    if (key === "autostart" || key === "reportsAsked" || key === "hintShown") want = value === "on";
    else if (GLOBAL_NUMBER_KEYS.has(key)) want = value.trim() === "" ? NaN : Number(value);
  }
  if (stored === want) return null;
  const shown = typeof stored === "boolean" ? (stored ? "on" : "off") : String(stored ?? "");
  return `Not changed: the setting stays “${shown}”.`;
}
