// The studio's fixed vocabulary: markets, component kinds, rank options, rule
// measures and the alert choices, with the texts the page shows.

export type Mk = "EQ" | "CR" | "IX" | "NW";
export const MARKETS: readonly Mk[] = ["EQ", "CR", "IX", "NW"];

export const MARKET_INFO: Readonly<Record<Mk, { name: string; unit: string; icon: string }>> = {
  EQ: { name: "Stocks", unit: "symbols", icon: "▤" },
  CR: { name: "Crypto", unit: "coins", icon: "◈" },
  IX: { name: "Index", unit: "items", icon: "∿" },
  NW: { name: "News", unit: "sources", icon: "✉" },
};

export const isMarket = (v: unknown): v is Mk => v === "EQ" || v === "CR" || v === "IX" || v === "NW";

export type Kind =
  | "hold" | "pick" | "lead" | "rule"
  | "ix_idx" | "ix_fut" | "ix_vol" | "ix_rate" | "ix_fx" | "ix_cmd" | "ix_mine"
  | "feed" | "nw_mine";

export interface KindInfo {
  k: Kind;
  letter: string;
  name: string;
  tip: string;
}

const KINDS: Readonly<Record<Kind, KindInfo>> = {
  hold: { k: "hold", letter: "H", name: "Holdings", tip: "Your own list, typed in. Tick which ones this component carries." },
  pick: { k: "pick", letter: "P", name: "Picked by hand", tip: "Watchlist and anything you name yourself." },
  lead: { k: "lead", letter: "L", name: "Sector leaders", tip: "Scope and a Top N. No conditions." },
  rule: { k: "rule", letter: "R", name: "Rules", tip: "Sector leaders plus up to three conditions." },
  ix_idx: { k: "ix_idx", letter: "I", name: "Indexes", tip: "Index levels." },
  ix_fut: { k: "ix_fut", letter: "F", name: "Index futures", tip: "Shown but not supplied — needs your own connection." },
  ix_vol: { k: "ix_vol", letter: "V", name: "Volatility", tip: "Volatility indexes." },
  ix_rate: { k: "ix_rate", letter: "R", name: "Rates & bonds", tip: "Government bond yields." },
  ix_fx: { k: "ix_fx", letter: "$", name: "Dollar & FX", tip: "Shown but not supplied — needs your own connection." },
  ix_cmd: { k: "ix_cmd", letter: "C", name: "Gold & oil", tip: "Metals and crude oil." },
  ix_mine: { k: "ix_mine", letter: "+", name: "Added by you", tip: "Codes you type in." },
  feed: { k: "feed", letter: "✓", name: "Checked by us", tip: "Publishers from our list." },
  nw_mine: { k: "nw_mine", letter: "+", name: "Added by you", tip: "Feeds you add by their address." },
};

export const KINDS_OF: Readonly<Record<Mk, readonly Kind[]>> = {
  EQ: ["hold", "pick", "lead", "rule"],
  CR: ["hold", "pick", "lead", "rule"],
  IX: ["ix_idx", "ix_fut", "ix_vol", "ix_rate", "ix_fx", "ix_cmd", "ix_mine"],
  NW: ["feed", "nw_mine"],
};

export const kindInfo = (k: Kind): KindInfo => KINDS[k];
export const isKind = (v: unknown): v is Kind => typeof v === "string" && Object.prototype.hasOwnProperty.call(KINDS, v);
export const isRanked = (k: Kind) => k === "lead" || k === "rule";
export const isIndexKind = (k: Kind) => k.startsWith("ix_");

export interface Choice {
  id: string;
  label: string;
  later?: string; // tooltip when the choice is not live yet
}

export const RANKS: Readonly<Record<"EQ" | "CR", readonly Choice[]>> = {
  EQ: [
    { id: "cap", label: "Market cap" },
    { id: "amt", label: "Most active" },
    { id: "chg", label: "Biggest rises" },
    { id: "los", label: "Biggest falls" },
  ],
  CR: [
    { id: "amt", label: "Most active" },
    { id: "chg", label: "Biggest rises" },
    { id: "los", label: "Biggest falls" },
    { id: "cap", label: "Market cap", later: "Needs a market-cap source — in a later version" },
  ],
};

export interface Measure extends Choice {
  unit: string;
  window: string;
}

const PAST = "Needs past prices — in a later version";
export const MEASURES: Readonly<Record<"EQ" | "CR", readonly Measure[]>> = {
  EQ: [
    { id: "chg", label: "Change %", unit: "%", window: "1D" },
    { id: "amt", label: "Dollar volume", unit: "M USD", window: "1D" },
    { id: "rvol", label: "Relative volume", unit: "×", window: "1D" },
    { id: "b52", label: "Below 52w high", unit: "%", window: "1D" },
    { id: "gap", label: "Gap %", unit: "%", window: "at the open" },
    { id: "earn", label: "Days to earnings", unit: "days", window: "calendar" },
  ],
  CR: [
    { id: "chg", label: "Change %", unit: "%", window: "24h" },
    { id: "amt", label: "Dollar volume", unit: "M USD", window: "24h" },
    { id: "rvol", label: "Relative volume", unit: "×", window: "1D", later: PAST },
    { id: "b52", label: "Below 52w high", unit: "%", window: "1D", later: PAST },
    { id: "fund", label: "Funding rate", unit: "%", window: "futures", later: "Needs a futures exchange — in a later version" },
  ],
};

export const CATEGORY_LATER = "Categories come from a market-cap source — in a later version";
export const STOCK_TYPES = ["Stocks", "ETFs", "Both"];
export const STABLE_CHOICES = ["Leave out", "Include"];

export interface AlertCond extends Choice {
  group: string;
  unit: string; // "" when the value is a price in the symbol's currency
  level?: boolean; // a level names one symbol
  wide?: boolean; // market-wide: about no single symbol
}

const NOT_LIVE = "No live data for this condition yet — in a later version";
const cond = (group: string, id: string, label: string, unit: string, live: boolean, extra: Partial<AlertCond> = {}): AlertCond => ({
  group, id, label, unit, ...(live ? {} : { later: NOT_LIVE }), ...extra,
});

export const ALERT_CONDS: Readonly<Record<"EQ" | "CR" | "IX", readonly AlertCond[]>> = {
  CR: [
    cond("Price", "up", "crosses above", "USD", true, { level: true }),
    cond("Price", "dn", "falls below", "USD", true, { level: true }),
    cond("Price", "chg", "moves more than · 24h", "%", true),
    cond("Price", "chgh", "moves more than · within 1 hour", "%", true),
    cond("Price", "hi52", "makes a new 52-week high", "", true),
    cond("Volume", "rvol", "volume above · × 20-day average", "×", true),
    cond("Volume", "amt", "dollar volume above · 24h", "M USD", true),
    cond("Futures & exchange", "fup", "funding rate above", "%", false),
    cond("Futures & exchange", "fdn", "funding rate below", "%", false),
    cond("Futures & exchange", "xgap", "price gap vs other exchanges above", "%", false),
    cond("Futures & exchange", "list", "a new coin is listed · exchange-wide", "", false, { wide: true }),
  ],
  EQ: [
    cond("Price", "up", "crosses above", "", true, { level: true }),
    cond("Price", "dn", "falls below", "", true, { level: true }),
    cond("Price", "chg", "moves more than · vs previous close", "%", true),
    cond("Price", "chgo", "moves more than · vs the open", "%", true),
    cond("Price", "pre", "moves more than · pre-market", "%", false),
    cond("Price", "hi52", "makes a new 52-week high", "", true),
    cond("Price", "lo52", "makes a new 52-week low", "", true),
    cond("Price", "halt", "is halted · LULD pause", "", false),
    cond("Volume", "rvol", "volume above · × 20-day average", "×", true),
    cond("Volume", "amt", "dollar volume above", "M USD", false),
    cond("Calendar", "earn", "reports earnings within", "days", false),
  ],
  IX: [
    cond("Level", "up", "crosses above", "", false, { level: true }),
    cond("Level", "dn", "falls below", "", false, { level: true }),
    cond("Level", "chg", "moves more than", "%", false),
    cond("Level", "bp", "yield moves more than · rates", "bp", false),
    cond("Market-wide", "curve", "US 10Y − 2Y turns negative", "", false, { wide: true }),
  ],
};

export function alertCond(mk: Mk, c: string): AlertCond | undefined {
  if (mk === "NW") return undefined;
  return ALERT_CONDS[mk].find((x) => x.id === c);
}

export const GRADES: ReadonlyArray<readonly [number, string, string]> = [
  [1, "Grade 1 · icon blinks", "Every time"],
  [2, "Grade 2 · toast + sound", "Once per 15 min"],
  [3, "Grade 3 · whole line", "Once per hour"],
];
export const FREQS = ["Only once", "Once per 15 min", "Once per hour", "Once a day", "Every time"];
export const CHANNELS: readonly Choice[] = [
  { id: "On the bar only", label: "On the bar only" },
  { id: "Toast + sound", label: "Toast + sound" },
  { id: "Desktop notification", label: "Desktop notification" },
  { id: "Email message", label: "Email message" },
  { id: "Telegram message", label: "Telegram message" },
  { id: "WhatsApp message", label: "WhatsApp message", later: "WhatsApp needs a business account — in a later version" },
  { id: "Discord message", label: "Discord message" },
  { id: "Slack message", label: "Slack message" },
  { id: "Webhook (your own address)", label: "Webhook (your own address)" },
];
export const EXPIRIES = ["Never", "After 1 day", "After 1 week", "On a date"];

// The frequency a grade brings with it.
export function freqForGrade(grade: number): string {
  return GRADES.find((g) => g[0] === grade)?.[2] ?? "Once per 15 min";
}
