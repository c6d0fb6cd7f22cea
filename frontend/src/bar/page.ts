// The bar page: the lines of this window's bar, the tool panel, and the
// page's answers to the back end's events (layout, quotes, settings, flows,
// alerts, card closed). The same code runs in every bar window; the window's
// name decides which bar it shows.
import {
  type Fired,
  type LineInfo,
  type LineStyle,
  type Quote,
  type Settings,
  fullStyle,
  listOf,
  num,
  str,
} from "../style/records";
import { type StopSound, playSound, soundSpan } from "../style/sound";
import { bgColour, isLight, opacityOf, rgba } from "../style/vocab";
import type { Item } from "./items";
import { type AlertLook, Line, type LineHost, styleChange } from "./line";
import { type Tools, buildTools } from "./tools";

export interface BarBridge {
  call<T = unknown>(name: string, ...args: unknown[]): Promise<T>;
  on(event: string, fn: (data: unknown) => void): () => void;
  windowName(): string;
}

const FLOW_EVERY_MS = 2000;
const STALE_EVERY_MS = 5000;
const AGES_EVERY_MS = 60_000;
const FIRST_FLOW_MS = 300;

export class BarPage implements LineHost {
  name = "bar";
  barNo = 1;
  spanPos = 0;
  spanCount = 1;
  settings: Settings = {};
  layout: LineInfo[] = [];
  quotes: Quote[] = [];
  flows: number[][] = [];
  lines: Line[] = [];
  cardIsOpen = false;
  private openItem: Item | null = null;
  private stopSound: StopSound | null = null;
  private soundEnd = 0;
  private lastWidths: string | null = null;
  private readonly linesEl: HTMLElement;
  private readonly tools: Tools;
  private layoutSeq = 0;
  // The mouse-mode shortcut (the first bar asks for it, for its hint).
  private shortcut = "";

  constructor(
    private readonly bridge: BarBridge,
    private readonly root: HTMLElement = document.body,
  ) {
    this.linesEl = document.createElement("main");
    this.linesEl.className = "lines";
    this.tools = buildTools({
      settings: () => void this.bridge.call("OpenSettings").catch(() => {}),
      studio: () => void this.bridge.call("OpenStudio").catch(() => {}),
      hint: () => this.mouseHint(),
      hintShown: () => {
        this.settings = { ...this.settings, hintShown: true };
        void this.bridge.call("Set", 0, "hintShown", "on").catch(() => {});
      },
    });
    this.root.classList.add("bar");
    this.root.append(this.linesEl, this.tools.el);
  }

  // ---- LineHost ----
  take(): boolean {
    return this.settings.mouse === "take";
  }
  cardOpen(): boolean {
    return this.cardIsOpen;
  }
  joined(): boolean {
    return this.spanCount > 1;
  }
  flowBefore(index: number): number {
    let sum = 0;
    for (let p = 0; p < this.spanPos && p < this.flows.length; p++) sum += num(this.flows[p]?.[index]);
    return sum;
  }
  // The one-time hint on the tools while clicks pass through: how to take
  // the mouse. Null once shown, in take mode, or before the settings came.
  private mouseHint(): string | null {
    if (this.take() || this.settings.hintShown !== false) return null;
    return this.shortcut ? `${this.shortcut} lets you click symbols` : "Settings → General → Mouse over the bar: Take lets you click symbols";
  }

  // ---- start-up ----

  async start(): Promise<void> {
    try {
      this.name = this.bridge.windowName() || "bar";
    } catch {
      this.name = "bar";
    }
    this.barNo = this.name === "bar2" ? 2 : 1;
    this.root.dataset.window = this.name;
    this.tools.el.hidden = this.name !== "bar";

    this.bridge.on("layout", (data) => this.onLayout(listOf<LineInfo>(data)));
    this.bridge.on("quotes", (data) => this.onQuotes(listOf<Quote>(data)));
    this.bridge.on("settings", (data) => void this.onSettings(data));
    this.bridge.on("flows", (data) => this.onFlows(data));
    this.bridge.on("alert", (data) => this.onAlert(data as Fired));
    this.bridge.on("testalert", (data) => this.onTestAlert(data));
    this.bridge.on("cardclosed", () => this.clearCard());

    await this.askSpan();
    if (this.name === "bar") this.shortcut = await this.bridge.call<string>("Shortcut").then((s) => (typeof s === "string" ? s : ""), () => "");
    const settings = await this.bridge.call<Settings>("Settings").catch(() => null);
    if (settings && typeof settings === "object") this.settings = settings;
    const layout = await this.bridge.call<LineInfo[]>("Layout").catch(() => []);
    await this.onLayout(listOf<LineInfo>(layout));

    setTimeout(() => this.reportFlow(), FIRST_FLOW_MS);
    setInterval(() => {
      this.reportFlow();
      if (!this.cardIsOpen) for (const l of this.lines) if (this.joined()) l.resync();
    }, FLOW_EVERY_MS);
    setInterval(() => this.checkStale(), STALE_EVERY_MS);
    setInterval(() => {
      const now = Date.now();
      for (const l of this.lines) l.refreshAges(now);
    }, AGES_EVERY_MS);
    this.root.dataset.state = "ready";
  }

  private async askSpan(): Promise<boolean> {
    const info = await this.bridge.call<unknown>("SpanInfo", this.name).catch(() => null);
    let pos = 0;
    let count = 1;
    if (Array.isArray(info) && info.length >= 2) {
      pos = Math.max(0, Math.trunc(num(info[0])));
      count = Math.max(1, Math.trunc(num(info[1])));
    }
    const changed = pos !== this.spanPos || count !== this.spanCount;
    this.spanPos = pos;
    this.spanCount = count;
    this.root.dataset.span = `${pos}/${count}`;
    return changed;
  }

  // ---- layout ----

  async onLayout(layout: LineInfo[]): Promise<void> {
    const seq = ++this.layoutSeq;
    this.layout = layout;
    const quotes = await this.bridge.call<Quote[]>("Quotes").catch(() => []);
    // A later layout supersedes this one while its quotes were on their way.
    if (seq !== this.layoutSeq) return;
    this.quotes = listOf<Quote>(quotes);
    this.buildLines();
  }

  private buildLines(): void {
    for (const l of this.lines) l.dispose();
    this.lines = [];
    this.openItem = null;
    this.layout.forEach((info, i) => {
      const bar = num(info.bar) || 1;
      if (bar !== this.barNo) return;
      const n = i + 1;
      const line = new Line(n, this.lines.length, info, this);
      line.quotes = this.quotes.filter((q) => num(q.line) === n);
      this.lines.push(line);
      this.linesEl.append(line.el);
    });
    this.applySettings(null);
    const now = Date.now();
    for (const l of this.lines) l.build(now);
    this.checkStale();
    this.lastWidths = null;
  }

  private styleFor(line: Line): Required<LineStyle> {
    const styles = Array.isArray(this.settings.lines) ? this.settings.lines : [];
    const sty = typeof line.info.sty === "number" ? line.info.sty : line.n - 1;
    return fullStyle(styles[sty]);
  }

  // ---- settings ----

  // Applies the page-wide settings and each line's style; previous styles
  // (when given) decide which lines rebuild or re-lay out on the next frame.
  private applySettings(previous: Map<Line, Required<LineStyle>> | null): void {
    const s = this.settings;
    const root = this.root;
    root.classList.toggle("take", this.take());
    const bottom = this.barNo === 1 ? s.position === "bottom" : s.position !== "bottom";
    root.classList.toggle("bottom", bottom);
    root.classList.toggle("handle-left", s.handle === "left");
    const hasLeft = this.joined() && this.spanPos > 0;
    const hasRight = this.joined() && this.spanPos < this.spanCount - 1;
    const styles = Array.isArray(s.lines) ? s.lines : [];
    const first = this.lines[0] ? this.styleFor(this.lines[0]) : fullStyle(styles[(this.barNo - 1) * 3]);
    const firstBg = bgColour(first.bg);
    root.classList.toggle("light", isLight(firstBg));
    this.tools.el.style.background = rgba(firstBg, opacityOf(first.alpha));

    const now = Date.now();
    for (const line of this.lines) {
      const style = this.styleFor(line);
      line.applyStyle(style, hasLeft, hasRight, !this.joined() || this.spanPos === 0);
      line.repaint(now);
      const old = previous?.get(line);
      if (!old) continue;
      const change = styleChange(old, style);
      if (change !== "none") line.relayoutSoon(change === "rebuild", () => Date.now());
    }
    if (!this.take()) this.clearCard();
  }

  async onSettings(data: unknown): Promise<void> {
    if (typeof data !== "object" || data === null) return;
    this.settings = data as Settings;
    if (this.settings.hidden && this.stopSound) this.silence();
    const previous = new Map(this.lines.map((l) => [l, l.style] as const));
    this.applySettings(previous);
    if (await this.askSpan()) {
      this.lastWidths = null;
      this.applySettings(null);
      this.reportFlow();
      for (const l of this.lines) l.layoutMotion();
    }
  }

  // ---- quotes ----

  onQuotes(batch: Quote[]): void {
    const now = Date.now();
    for (const q of batch) {
      const n = num(q.line);
      const sym = str(q.sym);
      const i = this.quotes.findIndex((x) => num(x.line) === n && str(x.sym) === sym);
      if (i < 0) continue;
      this.quotes[i] = q;
      this.lines.find((l) => l.n === n)?.update(q, now);
    }
  }

  private checkStale(): void {
    const now = Date.now();
    for (const l of this.lines) l.checkStale(now);
  }

  // ---- joined bar ----

  onFlows(data: unknown): void {
    this.flows = Array.isArray(data) ? data.map((w) => (Array.isArray(w) ? w.map(num) : [])) : [];
    if (this.joined()) for (const l of this.lines) l.resync();
  }

  private reportFlow(): void {
    if (!this.joined()) return;
    const widths = this.lines.map((l) => Math.round(l.stripWidth()));
    const text = JSON.stringify(widths);
    if (text === this.lastWidths) return;
    this.lastWidths = text;
    this.bridge.call("ReportFlow", this.name, widths).catch(() => {
      this.lastWidths = null;
    });
  }

  // ---- card ----

  itemClicked(_line: Line, quote: Quote, item: Item): void {
    const sym = str(quote.sym);
    if (item.news) {
      void this.bridge.call("OpenNews", sym).catch(() => {});
      return;
    }
    this.openItem?.el.classList.remove("open");
    item.el.classList.add("open");
    this.openItem = item;
    this.cardIsOpen = true;
    this.root.classList.add("card-open");
    for (const l of this.lines) l.pause();
    const r = item.el.getBoundingClientRect();
    void this.bridge.call("OpenCard", this.name, sym, Math.round(r.left + r.width / 2)).catch(() => {});
  }

  clearCard(): void {
    const wasOpen = this.cardIsOpen;
    this.cardIsOpen = false;
    this.openItem?.el.classList.remove("open");
    this.openItem = null;
    this.root.classList.remove("card-open");
    if (wasOpen) for (const l of this.lines) l.resume();
  }

  // ---- alerts ----

  private alertLook(): AlertLook {
    const s = this.settings;
    const blink = num(s.blink) || 900;
    const flash = num(s.flash) || 4;
    return { blinkMs: blink, flashMs: flash * 1000, markMs: Math.max(0, num(s.mark)) * 1000 };
  }

  onAlert(fired: Fired): void {
    if (typeof fired !== "object" || fired === null) return;
    const line = this.lines.find((l) => l.n === num(fired.line));
    if (!line) return;
    this.act(line, str(fired.sym), str(fired.act));
  }

  onTestAlert(data: unknown): void {
    if (this.stopSound && Date.now() < this.soundEnd) {
      this.silence();
      return;
    }
    const d = typeof data === "object" && data !== null ? (data as { line?: unknown; act?: unknown }) : {};
    const slot = num(d.line) - 1;
    let line = this.lines.find((l) => (typeof l.info.sty === "number" ? l.info.sty : l.n - 1) === slot);
    if (!line && this.barNo === 1) line = this.lines[0];
    if (!line || line.quotes.length === 0) return;
    const q = line.quotes[Math.floor(Math.random() * line.quotes.length)];
    this.act(line, str(q.sym), typeof d.act === "string" && d.act ? d.act : "blink,sound");
  }

  private act(line: Line, sym: string, actions: string): void {
    const acts = new Set(actions.split(",").map((a) => a.trim()));
    const look = this.alertLook();
    if (acts.has("blink")) {
      line.blink(sym, look);
      this.syncBlinks();
    }
    if (acts.has("bar")) line.flashBar(look);
    if (acts.has("sound")) {
      this.silence();
      const repeat = str(this.settings.repeat) || "1";
      const volume = typeof this.settings.volume === "number" ? this.settings.volume : 70;
      this.stopSound = playSound(line.style.sound || "chime", volume, repeat);
      this.soundEnd = Date.now() + soundSpan(repeat);
    }
  }

  // Every blinking item restarts its phase at the same moment.
  private syncBlinks(): void {
    const t = document.timeline.currentTime;
    for (const el of this.root.querySelectorAll<HTMLElement>(".item.blink"))
      for (const a of el.getAnimations()) a.startTime = t;
  }

  private silence(): void {
    this.stopSound?.();
    this.stopSound = null;
    this.soundEnd = 0;
  }
}
