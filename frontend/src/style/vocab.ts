// The look vocabulary of a bar line: the short names the settings keep
// (speed, bg, text, alert, font, size, change, color, icon, repeat) turned
// into pixels per second, colours, font stacks and texts, plus the number
// formats of prices and changes. Plain tables and pure functions only; the
// bar, card and settings pages all read it.
import { type Quote, num, str } from "./records";
import { type Choice, pick } from "./table";

export type { Choice };
export interface SpeedChoice extends Choice {
  pxPerSec: number;
}
export interface ColourChoice extends Choice {
  colour: string;
}
export interface FontChoice extends Choice {
  stack: string;
}

export const SPEEDS: readonly SpeedChoice[] = [
  { value: "0.5x", label: "0.5×", pxPerSec: 35 },
  { value: "0.75x", label: "0.75×", pxPerSec: 52 },
  { value: "1x", label: "1×", pxPerSec: 70 },
  { value: "1.5x", label: "1.5×", pxPerSec: 105 },
  { value: "2x", label: "2×", pxPerSec: 140 },
  { value: "3x", label: "3×", pxPerSec: 210 },
  { value: "4x", label: "4×", pxPerSec: 280 },
];
export const DEFAULT_SPEED = SPEEDS[2];

// Strip speed in pixels per second.
export function speedOf(value: unknown): number {
  return pick(SPEEDS, value, DEFAULT_SPEED).pxPerSec;
}

export const BACKGROUNDS: readonly ColourChoice[] = [
  { value: "home", label: "Home · blue", colour: "#0B1A2B" },
  { value: "home-news", label: "Home · charcoal", colour: "#1C1C1C" },
  { value: "home-ix", label: "Home · slate", colour: "#14171C" },
  { value: "home-alert", label: "Home · amber", colour: "#1A1206" },
  { value: "black", label: "Black", colour: "#000000" },
  { value: "ink", label: "Ink", colour: "#0E1014" },
  { value: "navy", label: "Navy", colour: "#0E1A2E" },
  { value: "forest", label: "Forest", colour: "#0D1F14" },
  { value: "wine", label: "Wine", colour: "#24101A" },
  { value: "plum", label: "Plum", colour: "#1C1328" },
  { value: "grey-1", label: "Steel", colour: "#3A3E45" },
  { value: "grey-2", label: "Slate grey", colour: "#4F545C" },
  { value: "grey-3", label: "Grey", colour: "#686D75" },
  { value: "grey-4", label: "Light grey", colour: "#868B93" },
  { value: "grey-5", label: "Silver", colour: "#A9AEB5" },
  { value: "white", label: "White", colour: "#FFFFFF" },
  { value: "paper", label: "Paper", colour: "#F1EFE8" },
  { value: "mist", label: "Cloud", colour: "#D9DDE2" },
  { value: "ice", label: "Ice blue", colour: "#CFE2F3" },
  { value: "cream", label: "Sand", colour: "#EAD9B8" },
  { value: "sage", label: "Sage", colour: "#D3E6D4" },
  { value: "royal", label: "Royal blue", colour: "#1D4ED8" },
  { value: "azure", label: "Azure", colour: "#0369A1" },
  { value: "vteal", label: "Vivid teal", colour: "#0F766E" },
  { value: "emerald", label: "Emerald", colour: "#047857" },
  { value: "crimson", label: "Crimson", colour: "#B91C1C" },
  { value: "orange", label: "Orange", colour: "#C2410C" },
  { value: "magenta", label: "Magenta", colour: "#A21CAF" },
  { value: "violet", label: "Violet", colour: "#6D28D9" },
];
// The settings page shows the last eight backgrounds as a group of their own.
export const VIVID_BACKGROUNDS = BACKGROUNDS.slice(-8);
// Accepted from older settings but not offered.
export const EXTRA_BACKGROUNDS: readonly ColourChoice[] = [
  { value: "graphite", label: "Graphite", colour: "#2A2D33" },
  { value: "teal", label: "Teal", colour: "#0A1F22" },
];

export const TEXT_COLOURS: readonly ColourChoice[] = [
  { value: "home", label: "Home · white", colour: "#F2F2F2" },
  { value: "warm", label: "Warm white", colour: "#EDE6D6" },
  { value: "silver", label: "Silver", colour: "#C9CED6" },
  { value: "grey", label: "Grey", colour: "#9AA0A8" },
  { value: "gold", label: "Gold", colour: "#D9B868" },
  { value: "sky", label: "Sky", colour: "#7CC8F0" },
  { value: "mint", label: "Mint", colour: "#7FE0B8" },
  { value: "amber", label: "Amber", colour: "#F0B90B" },
  { value: "lavender", label: "Lavender", colour: "#B9A6F0" },
  { value: "ink", label: "Ink", colour: "#111418" },
  { value: "slate", label: "Slate", colour: "#4A505A" },
  { value: "charcoal", label: "Charcoal", colour: "#2B2F36" },
  { value: "deepnavy", label: "Deep navy", colour: "#13294B" },
  { value: "brown", label: "Brown", colour: "#3A2A1A" },
  { value: "pine", label: "Pine", colour: "#133B2A" },
];

export const ALERT_COLOURS: readonly ColourChoice[] = [
  { value: "gold", label: "Gold", colour: "#F0B90B" },
  { value: "orange", label: "Orange", colour: "#FF8A1F" },
  { value: "red", label: "Red", colour: "#F6465D" },
  { value: "pink", label: "Pink", colour: "#FF5FA2" },
  { value: "violet", label: "Violet", colour: "#A288D4" },
  { value: "sky", label: "Sky", colour: "#0EABE2" },
  { value: "mint", label: "Mint", colour: "#0ECB81" },
  { value: "white", label: "White", colour: "#FFFFFF" },
];

function resolveColour(table: readonly ColourChoice[], value: unknown, extra: readonly ColourChoice[] = []): string {
  const v = str(value);
  if (v.startsWith("#")) return v;
  return (table.find((r) => r.value === v) ?? extra.find((r) => r.value === v) ?? table[0]).colour;
}

export function bgColour(value: unknown): string {
  return resolveColour(BACKGROUNDS, value, EXTRA_BACKGROUNDS);
}
export function textColour(value: unknown): string {
  return resolveColour(TEXT_COLOURS, value);
}
export function alertColour(value: unknown): string {
  return resolveColour(ALERT_COLOURS, value);
}

export const FONTS: readonly FontChoice[] = [
  { value: "mono", label: "Cascadia Mono", stack: '"Cascadia Mono", "Tickwell KR", "Cascadia Code", Consolas, monospace' },
  { value: "robotomono", label: "Roboto Mono", stack: '"Roboto Mono", "Tickwell KR", monospace' },
  { value: "roboto", label: "Roboto", stack: 'Roboto, "Tickwell KR", sans-serif' },
  { value: "sans", label: "Segoe UI", stack: '"Segoe UI Variable Text", "Segoe UI", "Tickwell KR", sans-serif' },
];

export function fontStack(value: unknown): string {
  return pick(FONTS, value).stack;
}

export const FONT_SIZES: readonly number[] = [12, 13, 14, 15, 16, 18, 20, 22, 24];

export const CURRENCY_SIGNS: Readonly<Record<string, string>> = {
  KRW: "₩",
  JPY: "¥",
  EUR: "€",
  GBP: "£",
  TRY: "₺",
  BRL: "R$",
  IDR: "Rp",
  AUD: "A$",
  CAD: "C$",
  CHF: "CHF ",
  INR: "₹",
  BTC: "₿",
};

export function currencySign(ccy: unknown): string {
  const c = str(ccy);
  return Object.prototype.hasOwnProperty.call(CURRENCY_SIGNS, c) ? CURRENCY_SIGNS[c] : "";
}

// Each label is a sample of the format it names.
export const CHANGE_FORMATS: readonly Choice[] = [
  { value: "pct", label: "+1.20%" },
  { value: "arrow", label: "▲1.20%" },
  { value: "abs", label: "+1,024" },
  { value: "both", label: "+1,024 +1.20%" },
];

// Up/down colours. "market" and "greenup" draw alike (green up, red down);
// "redup" draws red up and blue down (changeColour).
export const COLOUR_SCHEMES: readonly Choice[] = [
  { value: "market", label: "Market convention" },
  { value: "greenup", label: "Green up" },
  { value: "redup", label: "Red up" },
];

export const REPEATS: readonly Choice[] = [
  { value: "1", label: "Once" },
  { value: "3", label: "3 times" },
  { value: "5", label: "5 times" },
  { value: "10", label: "10 times" },
  { value: "t10", label: "10 s" },
  { value: "t30", label: "30 s" },
  { value: "t60", label: "1 min" },
];

// Coins whose marks ship with the pages under /coins/.
export const COIN_MARKS: readonly string[] = ["BTC", "ETH", "SOL", "XRP", "BNB", "DOGE", "ADA", "LINK", "AVAX", "DOT"];

// The address of a coin's mark, or "" when none ships for the symbol.
export function coinMark(sym: unknown): string {
  const s = str(sym).toUpperCase();
  return COIN_MARKS.includes(s) ? `/coins/${s.toLowerCase()}.svg` : "";
}

// A coin mark is drawn when icon is "on", or "auto"/empty on a two-row line.
export function showsIcon(icon: unknown, rows: unknown): boolean {
  const i = str(icon);
  return i === "on" || ((i === "auto" || i === "") && num(rows) === 2);
}

// ---- colours ----

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

// Reads "#RGB" or "#RRGGBB"; anything else is black.
export function parseHex(colour: string): Rgb {
  let h = colour.trim().replace(/^#/, "");
  if (/^[0-9a-fA-F]{3}$/.test(h)) h = h.replace(/./g, (c) => c + c);
  if (!/^[0-9a-fA-F]{6}/.test(h)) return { r: 0, g: 0, b: 0 };
  return { r: parseInt(h.slice(0, 2), 16), g: parseInt(h.slice(2, 4), 16), b: parseInt(h.slice(4, 6), 16) };
}

export function luminance(colour: string): number {
  const { r, g, b } = parseHex(colour);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

export function isLight(colour: string): boolean {
  return luminance(colour) > 0.6;
}

// Background opacity from a style's alpha; 0 (unset) counts as opaque.
export function opacityOf(alpha: unknown): number {
  const a = num(alpha);
  return a === 0 ? 1 : Math.min(100, Math.max(0, a)) / 100;
}

export function rgba(colour: string, opacity: number): string {
  const { r, g, b } = parseHex(colour);
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}

// share of a, the rest of b.
export function mix(a: string, b: string, share: number): string {
  const x = parseHex(a);
  const y = parseHex(b);
  const m = (p: number, q: number) => Math.round(p * share + q * (1 - share));
  return `rgb(${m(x.r, y.r)}, ${m(x.g, y.g)}, ${m(x.b, y.b)})`;
}

export interface ChangeColours {
  up: string;
  down: string;
  blue: string;
  flat: string;
}
export const DARK_CHANGE: ChangeColours = { up: "#0ECB81", down: "#F6465D", blue: "#4C8DFF", flat: "#9BA1A8" };
export const LIGHT_CHANGE: ChangeColours = { up: "#0A8F5B", down: "#D2283F", blue: "#2457C5", flat: "#6A7079" };

// The colour of a change: flat when chg is 0 or missing; red up and blue
// down with "redup"; green up and red down otherwise.
export function changeColour(chg: unknown, scheme: unknown, light: boolean): string {
  const c = num(chg);
  const p = light ? LIGHT_CHANGE : DARK_CHANGE;
  if (c === 0) return p.flat;
  if (str(scheme) === "redup") return c > 0 ? p.down : p.blue;
  return c > 0 ? p.up : p.down;
}

// ---- numbers ----

const formats = new Map<string, Intl.NumberFormat>();
function fmt(key: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  let f = formats.get(key);
  if (!f) formats.set(key, (f = new Intl.NumberFormat("en-US", options)));
  return f;
}

export const DASH = "—";
export const MINUS = "−";

function fixed(n: number, decimals: number): string {
  return fmt(`f${decimals}`, { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(n);
}
function significant(n: number, digits: number): string {
  return fmt(`s${digits}`, { maximumSignificantDigits: digits }).format(n);
}

// A plain price: 1,000 and above without decimals, 1 and above with two,
// below 1 with four.
export function plainNumber(n: number): string {
  const a = Math.abs(n);
  if (a >= 1000) return fixed(n, 0);
  if (a >= 1) return fixed(n, 2);
  return fixed(n, 4);
}

export function indexNumber(n: number): string {
  return fixed(n, 2);
}

// The bar's price text, with the currency sign of crypto quotes.
export function priceText(q: Quote): string {
  const p = num(q.price);
  if (p === 0) return DASH;
  const kind = str(q.kind);
  if (kind === "index") return indexNumber(p);
  if (kind === "crypto") {
    const sign = currencySign(q.ccy);
    if (sign) return sign + (str(q.ccy) === "BTC" ? significant(p, 4) : plainNumber(p));
  }
  return plainNumber(p);
}

// The card's price text: no currency sign.
export function cardPriceText(value: unknown, kind: unknown): string {
  const p = num(value);
  if (p === 0) return DASH;
  return str(kind) === "index" ? indexNumber(p) : plainNumber(p);
}

function signOf(d: number): string {
  return d > 0 ? "+" : d < 0 ? MINUS : "";
}

function percent(chg: number): string {
  return `${fixed(Math.abs(chg), 2)}%`;
}

// The change text of a line in the style's change format; "" without open.
export function changeText(q: Quote, mode: unknown): string {
  const open = num(q.open);
  if (open === 0) return "";
  const d = num(q.price) - open;
  const sign = signOf(d);
  const pct = percent(num(q.chg));
  const ad = Math.abs(d);
  const absForm = () => {
    if (str(q.kind) === "index") return sign + indexNumber(ad);
    if (ad >= 1) return sign + plainNumber(ad);
    return sign + significant(ad, 3);
  };
  switch (str(mode)) {
    case "arrow":
      return (d > 0 ? "▲" : d < 0 ? "▼" : "") + pct;
    case "abs":
      return absForm();
    case "both":
      return `${absForm()}  ${sign}${pct}`;
    default:
      return sign + pct;
  }
}

// "+1.20%", "−0.50%", "0.00%"; empty without open. The sign follows chg.
export function signedPercent(q: Quote): string {
  if (num(q.open) === 0) return "";
  const c = num(q.chg);
  return signOf(c) + percent(c);
}

// 12.35K, 1.2B; "—" for zero or missing.
export function compactNumber(value: unknown): string {
  const n = num(value);
  if (n === 0) return DASH;
  return fmt("compact", { notation: "compact", compactDisplay: "short", maximumFractionDigits: 2 }).format(n);
}

// A headline's age: minutes below an hour, hours below two days, then days.
export function ageText(ts: unknown, now: number): string {
  const minutes = Math.max(0, Math.round((now - num(ts)) / 60000));
  if (minutes < 60) return `${minutes}m`;
  if (minutes < 2880) return `${Math.round(minutes / 60)}h`;
  return `${Math.round(minutes / 1440)}d`;
}

// Height of a line in pixels; sizes below 10 count as 13.
export function lineHeight(size: unknown, rows: unknown): number {
  let s = num(size);
  if (s < 10) s = 13;
  return Math.round(s * (num(rows) === 2 ? 3.9 : 2.3));
}

// Item padding on each side by the style's gap and rows.
export function itemPadding(gap: unknown, rows: unknown): number {
  const two = num(rows) === 2;
  switch (str(gap)) {
    case "compact":
      return two ? 12 : 11;
    case "wide":
      return two ? 32 : 30;
    default:
      return two ? 20 : 18;
  }
}

// Seconds between page turns at a speed: 8 s at 0.5×, 7 s at 1×, 3 s at 3×.
export function pageSeconds(pxPerSec: number): number {
  return Math.max(3, 9 - pxPerSec / 35);
}
