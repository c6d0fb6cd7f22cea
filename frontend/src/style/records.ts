// The records the back end sends to the pages, in their JSON form. Every
// field may be missing in what arrives; readers treat missing as zero/empty.

export interface LineStyle {
  speed?: string;
  font?: string;
  size?: number;
  bg?: string;
  text?: string;
  color?: string;
  alpha?: number;
  alert?: string;
  rows?: number;
  show?: string;
  icon?: string;
  motion?: string;
  change?: string;
  gap?: string;
  label?: string;
  sound?: string;
}

export interface Settings {
  position?: string;
  freeY?: number;
  handle?: string;
  space?: string;
  mouse?: string;
  hidden?: boolean;
  volume?: number;
  repeat?: string;
  flash?: number;
  blink?: number;
  mark?: number;
  monitor?: number;
  span?: string;
  lines?: LineStyle[];
  [key: string]: unknown;
}

export interface Quote {
  line?: number;
  kind?: string;
  sym?: string;
  disp?: string;
  tag?: string;
  name?: string;
  price?: number;
  open?: number;
  high?: number;
  low?: number;
  vol?: number;
  chg?: number;
  ex?: string;
  ccy?: string;
  ts?: number;
  pin?: boolean;
}

export interface LineInfo {
  name?: string;
  kind?: string;
  sub?: string;
  keys?: string[];
  owned?: boolean;
  src?: number;
  bar?: number;
  sty?: number;
  pins?: string[];
}

// A fired alert as the "alert" event carries it; the bar uses line, sym, act.
export interface Fired {
  line?: number;
  sym?: string;
  act?: string;
  [key: string]: unknown;
}

export const DEFAULT_STYLE: Required<LineStyle> = {
  speed: "1x",
  font: "mono",
  size: 13,
  bg: "home",
  text: "home",
  color: "market",
  alpha: 100,
  alert: "gold",
  rows: 1,
  show: "sym",
  icon: "auto",
  motion: "scroll",
  change: "pct",
  gap: "normal",
  label: "show",
  sound: "chime",
};

// A line's style with every field: missing ones take the default.
export function fullStyle(value: unknown): Required<LineStyle> {
  const s = typeof value === "object" && value !== null ? (value as LineStyle) : {};
  return { ...DEFAULT_STYLE, ...s };
}

// A list of the given JSON value, or an empty one when it is anything else.
export function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter((v) => typeof v === "object" && v !== null) as T[]) : [];
}

export function num(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export function str(value: unknown): string {
  return typeof value === "string" ? value : "";
}
