// The symbol card: one quote's figures, kept live from the "quotes" event,
// with a close mark, Escape, the link button, and the confirmation of a
// symbol handed to the trading program. Every text from outside (symbol,
// name, exchange, program name) is set as text.
import { type Quote, type Settings, num, str } from "../style/records";
import { DARK_CHANGE, DASH, cardPriceText, compactNumber, signedPercent } from "../style/vocab";
import { CardChart } from "./chart";

export interface CardBridge {
  call<T = unknown>(name: string, ...args: unknown[]): Promise<T>;
  on(event: string, fn: (data: unknown) => void): () => void;
}

export const WAITING = "Waiting for the first price…";

function el<K extends keyof HTMLElementTagNameMap>(tag: K, cls: string, text = ""): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  e.className = cls;
  if (text) e.textContent = text;
  return e;
}

interface Row {
  el: HTMLElement;
  key: HTMLElement;
  value: HTMLElement;
}

export class CardPage {
  sym = "";
  // The up/down scheme of each line style ("market" until settings arrive).
  schemes: string[] = [];
  private readonly symEl = el("b", "sym");
  private readonly nameEl = el("span", "name");
  private readonly priceEl = el("div", "price", DASH);
  private readonly chgEl = el("div", "chg");
  private readonly rows: Row[];
  private readonly sourceEl = el("p", "source", WAITING);
  private readonly link = el("button", "link");
  // "BTC copied — paste it in hero4", from the "htssent" event.
  private readonly sent = el("p", "sent");
  private seq = 0;
  // The quote drawn now, drawn again when the colour scheme changes.
  private shown: Quote = {};
  readonly chart: CardChart;

  constructor(
    private readonly bridge: CardBridge,
    root: HTMLElement = document.body,
  ) {
    root.classList.add("card-page");
    this.chart = new CardChart(bridge, (line) => this.schemes[line - 1] || "market");
    const card = el("main", "card");
    const head = el("header", "head");
    const close = el("button", "close", "×");
    close.type = "button";
    close.title = "Close (Esc)";
    close.setAttribute("aria-label", "Close (Esc)");
    close.addEventListener("click", () => this.close());
    head.append(this.symEl, this.nameEl, close);
    const list = el("div", "rows");
    this.rows = [0, 1, 2, 3].map(() => {
      const row = el("div", "row");
      const key = el("span", "k");
      const value = el("span", "v", DASH);
      row.append(key, value);
      list.append(row);
      return { el: row, key, value };
    });
    this.link.type = "button";
    this.link.hidden = true;
    this.link.addEventListener("click", () => {
      if (this.sym) void this.bridge.call("OpenLink", this.sym).catch(() => {});
    });
    this.sent.hidden = true;
    this.sent.setAttribute("role", "status");
    card.append(head, this.priceEl, this.chgEl, list, this.chart.el, this.sourceEl, this.sent, this.link);
    root.append(card);
    this.render({});
    window.addEventListener("keydown", (e) => {
      if (e.key === "Escape") this.close();
    });
  }

  async start(): Promise<void> {
    this.bridge.on("settings", (data) => this.takeSettings(data));
    this.bridge.on("card", (data) => void this.show(str(data)));
    this.bridge.on("htssent", (data) => this.handedOver(str(data)));
    this.bridge.on("quotes", (data) => {
      if (!Array.isArray(data) || !this.sym) return;
      let latest: Quote | null = null;
      for (const q of data) if (q && typeof q === "object" && str((q as Quote).sym) === this.sym) latest = q as Quote;
      if (latest) {
        this.render(latest);
        this.chart.quote(latest);
      }
    });
    this.bridge.on("history", (data) => {
      const sym = typeof data === "object" && data !== null ? str((data as { sym?: unknown }).sym) : "";
      if (sym && sym === this.sym) void this.chart.reload();
    });
    const settings = await this.bridge.call<Settings>("Settings").catch(() => null);
    this.takeSettings(settings);
    document.body.dataset.state = "ready";
  }

  private takeSettings(data: unknown): void {
    if (typeof data !== "object" || data === null) return;
    const lines = (data as Settings).lines;
    if (!Array.isArray(lines)) return;
    const schemes = lines.map((l) => str(l?.color) || "market");
    if (schemes.join() === this.schemes.join()) return;
    this.schemes = schemes;
    // A card may be showing already: settings can come after its quote.
    this.render(this.shown);
  }

  // Shows a symbol: its current quote first, then its link label.
  async show(sym: string): Promise<void> {
    const seq = ++this.seq;
    this.sym = sym;
    this.sent.hidden = true;
    this.sent.textContent = "";
    this.link.hidden = true;
    this.link.textContent = "";
    this.render({ sym });
    void this.chart.show(sym);
    const q = await this.bridge.call<Quote>("Quote", sym).catch(() => null);
    if (seq !== this.seq) return;
    if (q && typeof q === "object") {
      this.render({ ...q, sym: str(q.sym) || sym });
      this.chart.quote(q);
    }
    const label = await this.bridge.call<unknown>("LinkLabel", sym).catch(() => "");
    if (seq !== this.seq) return;
    const text = typeof label === "string" ? label : "";
    this.link.textContent = text;
    this.link.hidden = text === "";
  }

  // The symbol went to the trading program: say so in the button's place
  // until the next symbol.
  handedOver(text: string): void {
    if (!text) return;
    this.sent.textContent = text;
    this.sent.title = text;  // a long program name is cut short on the card
    this.sent.hidden = false;
    this.link.hidden = true;
  }

  render(q: Quote): void {
    this.shown = q;
    const kind = str(q.kind);
    const index = kind === "index";
    this.symEl.textContent = str(q.disp) || str(q.sym);
    this.nameEl.textContent = str(q.name);
    this.priceEl.textContent = cardPriceText(q.price, kind);
    this.chgEl.textContent = signedPercent(q);
    this.chgEl.style.color = this.changeColour(q);
    const values: [string, string][] = [
      [index ? "Day high" : "24h high", cardPriceText(q.high, kind)],
      [index ? "Day low" : "24h low", cardPriceText(q.low, kind)],
      [index ? "Previous close" : "24h open", cardPriceText(q.open, kind)],
      ["24h volume", num(q.vol) === 0 ? DASH : `${compactNumber(q.vol)} ${str(q.sym)}`],
    ];
    values.forEach(([k, v], i) => {
      this.rows[i].key.textContent = k;
      this.rows[i].value.textContent = v;
    });
    this.rows[3].el.hidden = index;
    const ex = str(q.ex);
    this.sourceEl.textContent = !ex
      ? WAITING
      : index
        ? `${ex} — demo, delayed quotes`
        : `${ex} · ${str(q.ccy)} · straight from the exchange to this computer`;
  }

  private changeColour(q: Quote): string {
    const c = num(q.chg);
    if (num(q.open) === 0 || c === 0) return DARK_CHANGE.flat;
    const line = num(q.line) || 1;
    const redUp = this.schemes[line - 1] === "redup";
    if (redUp) return c > 0 ? DARK_CHANGE.down : DARK_CHANGE.blue;
    return c > 0 ? DARK_CHANGE.up : DARK_CHANGE.down;
  }

  close(): void {
    void this.bridge.call("CloseCard").catch(() => {});
  }
}
