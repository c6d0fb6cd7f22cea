// The card's chart: the last 24 hours of a symbol (or its year), drawn as
// SVG from numbers only, with the open (or previous close), the high and the
// low marked, in the line's up/down colours. It follows the live quotes
// while the card is open and reloads when the "history" event names its
// symbol. No text from outside becomes markup: the only texts are numbers
// formatted here, set as text.
import { type Quote, num, str } from "../style/records";
import { cardPriceText, changeColour } from "../style/vocab";

export const NO_HISTORY = "No price history yet";
export const LIVE_ONLY = "Since start, from the live quotes — no price history from this source";
export const SPANS = [
  { value: "1d", label: "24h" },
  { value: "1y", label: "1 year" },
] as const;
export type Span = (typeof SPANS)[number]["value"];

// The drawing's size in CSS pixels.
export const CHART_WIDTH = 264;
export const CHART_HEIGHT = 84;
const PAD = 4;

const STEP: Record<Span, number> = { "1d": 5 * 60 * 1000, "1y": 24 * 60 * 60 * 1000 };
const WINDOW: Record<Span, number> = { "1d": 24 * 60 * 60 * 1000, "1y": 365 * 24 * 60 * 60 * 1000 };

export interface ChartBridge {
  call<T = unknown>(name: string, ...args: unknown[]): Promise<T>;
}

interface Series {
  points: [number, number][];
  high: number;
  low: number;
  live: boolean;
}

// A History answer as numbers: pairs of finite numbers, oldest first.
export function readHistory(data: unknown): Series {
  const out: Series = { points: [], high: 0, low: 0, live: false };
  if (typeof data !== "object" || data === null) return out;
  const d = data as { points?: unknown; high?: unknown; low?: unknown; live?: unknown };
  if (Array.isArray(d.points))
    for (const p of d.points) {
      if (!Array.isArray(p) || p.length < 2) continue;
      const t = Number(p[0]);
      const c = Number(p[1]);
      if (Number.isFinite(t) && Number.isFinite(c) && c > 0) out.points.push([t, c]);
    }
  out.points.sort((a, b) => a[0] - b[0]);
  out.high = num(d.high);
  out.low = num(d.low);
  out.live = d.live === true;
  return out;
}

const SVG = "http://www.w3.org/2000/svg";
function svg<K extends keyof SVGElementTagNameMap>(tag: K, cls: string): SVGElementTagNameMap[K] {
  const e = document.createElementNS(SVG, tag);
  e.setAttribute("class", cls);
  return e;
}

export class CardChart {
  readonly el = document.createElement("section");
  span: Span = "1d";
  private sym = "";
  private kind = "";
  private line = 1;
  private reference = 0;  // the quote's open or previous close
  private series: Series = { points: [], high: 0, low: 0, live: false };
  private seq = 0;
  private readonly buttons = new Map<Span, HTMLButtonElement>();
  private readonly drawing = svg("svg", "plot");
  private readonly path = svg("polyline", "line");
  private readonly refLine = svg("line", "ref");
  private readonly highMark = svg("line", "hi");
  private readonly lowMark = svg("line", "lo");
  private readonly highText = svg("text", "hi-text");
  private readonly lowText = svg("text", "lo-text");
  private readonly empty = document.createElement("p");
  private readonly note = document.createElement("p");

  constructor(
    private readonly bridge: ChartBridge,
    // The line style's up/down scheme of a bar line ("market", "redup").
    private readonly schemeOf: (line: number) => string,
  ) {
    this.el.className = "chart";
    const switcher = document.createElement("div");
    switcher.className = "spans";
    for (const s of SPANS) {
      const b = document.createElement("button");
      b.type = "button";
      b.className = "span";
      b.textContent = s.label;
      b.dataset.span = s.value;
      b.addEventListener("click", () => void this.setSpan(s.value));
      this.buttons.set(s.value, b);
      switcher.append(b);
    }
    this.drawing.setAttribute("width", String(CHART_WIDTH));
    this.drawing.setAttribute("height", String(CHART_HEIGHT));
    this.drawing.setAttribute("viewBox", `0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`);
    this.highText.setAttribute("text-anchor", "end");
    this.lowText.setAttribute("text-anchor", "end");
    this.drawing.append(this.refLine, this.highMark, this.lowMark, this.path, this.highText, this.lowText);
    this.empty.className = "chart-empty";
    this.empty.textContent = NO_HISTORY;
    this.note.className = "chart-note";
    this.note.textContent = LIVE_ONLY;
    this.el.append(switcher, this.drawing, this.empty, this.note);
    this.markSpan();
    this.draw();
  }

  // A new symbol: back to the day, drawn from what the back end knows.
  async show(sym: string): Promise<void> {
    this.sym = sym;
    this.span = "1d";
    this.reference = 0;
    this.kind = "";
    this.line = 1;
    this.series = { points: [], high: 0, low: 0, live: false };
    this.markSpan();
    this.draw();
    await this.reload();
  }

  async setSpan(span: Span): Promise<void> {
    if (span === this.span) return;
    this.span = span;
    this.markSpan();
    await this.reload();
  }

  // Asks the back end again (the "history" event said the series changed).
  async reload(): Promise<void> {
    const seq = ++this.seq;
    const sym = this.sym;
    if (!sym) return;
    const data = await this.bridge.call<unknown>("History", sym, this.span).catch(() => null);
    if (seq !== this.seq || sym !== this.sym) return;
    this.series = readHistory(data);
    this.draw();
  }

  // The card's quote: its reference price, line and kind; a live price
  // extends the series' newest bucket or opens the next one.
  quote(q: Quote): void {
    if (num(q.open) > 0) this.reference = num(q.open);
    this.kind = str(q.kind);
    if (num(q.line) > 0) this.line = num(q.line);
    const price = num(q.price);
    const ts = num(q.ts);
    if (price > 0 && ts > 0 && this.series.points.length > 0) {
      const step = STEP[this.span];
      const bucket = Math.floor(ts / step) * step;
      const pts = this.series.points;
      const last = pts[pts.length - 1];
      if (bucket === last[0]) last[1] = price;
      else if (bucket > last[0]) pts.push([bucket, price]);
      while (pts.length > 1 && pts[0][0] + step <= ts - WINDOW[this.span]) pts.shift();
      if (bucket >= last[0]) {
        this.series.high = Math.max(this.series.high, price);
        this.series.low = this.series.low > 0 ? Math.min(this.series.low, price) : price;
      }
    }
    this.draw();
  }

  private markSpan(): void {
    for (const [span, b] of this.buttons) b.setAttribute("aria-pressed", String(span === this.span));
  }

  // The reference the chart is coloured and marked against: the quote's
  // open for the day, the year's first close for the year.
  private ref(): number {
    const pts = this.series.points;
    if (this.span === "1y" || this.reference <= 0) return pts.length > 0 ? pts[0][1] : 0;
    return this.reference;
  }

  draw(): void {
    const pts = this.series.points;
    const has = pts.length > 0;
    this.drawing.style.display = has ? "" : "none";
    this.empty.hidden = has;
    this.note.hidden = !has || !this.series.live;
    this.el.dataset.points = String(pts.length);
    if (!has) {
      this.path.setAttribute("points", "");
      return;
    }
    const ref = this.ref();
    let lo = Math.min(...pts.map((p) => p[1]));
    let hi = Math.max(...pts.map((p) => p[1]));
    if (this.series.high > 0) hi = Math.max(hi, this.series.high);
    if (this.series.low > 0) lo = Math.min(lo, this.series.low);
    const top = Math.max(hi, ref);
    const bottom = ref > 0 ? Math.min(lo, ref) : lo;
    const t0 = pts[0][0];
    const t1 = pts[pts.length - 1][0];
    const w = CHART_WIDTH - 2 * PAD;
    const h = CHART_HEIGHT - 2 * PAD;
    const x = (t: number) => PAD + (t1 === t0 ? w : ((t - t0) / (t1 - t0)) * w);
    const y = (v: number) => PAD + (top === bottom ? h / 2 : ((top - v) / (top - bottom)) * h);
    const f = (n: number) => n.toFixed(1);
    this.path.setAttribute(
      "points",
      pts.length === 1
        ? `${f(PAD)},${f(y(pts[0][1]))} ${f(x(t1))},${f(y(pts[0][1]))}`
        : pts.map(([t, c]) => `${f(x(t))},${f(y(c))}`).join(" "),
    );
    const last = pts[pts.length - 1][1];
    const colour = changeColour(ref > 0 ? last - ref : 0, this.schemeOf(this.line), false);
    this.path.setAttribute("stroke", colour);
    this.el.dataset.trend = ref <= 0 || last === ref ? "flat" : last > ref ? "up" : "down";
    this.horizontal(this.refLine, ref > 0 ? y(ref) : -1);
    this.horizontal(this.highMark, y(hi));
    this.horizontal(this.lowMark, y(lo));
    this.highText.textContent = `H ${cardPriceText(hi, this.kind)}`;
    this.highText.setAttribute("x", String(CHART_WIDTH - PAD));
    this.highText.setAttribute("y", f(Math.max(y(hi) + 10, 11)));
    this.lowText.textContent = `L ${cardPriceText(lo, this.kind)}`;
    this.lowText.setAttribute("x", String(CHART_WIDTH - PAD));
    this.lowText.setAttribute("y", f(Math.min(y(lo) - 3, CHART_HEIGHT - 2)));
  }

  private horizontal(l: SVGLineElement, at: number): void {
    l.style.display = at < 0 ? "none" : "";
    l.setAttribute("x1", String(PAD));
    l.setAttribute("x2", String(CHART_WIDTH - PAD));
    l.setAttribute("y1", at.toFixed(1));
    l.setAttribute("y2", at.toFixed(1));
  }
}
