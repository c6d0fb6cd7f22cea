// The studio page's state: the document, the catalogue with its live data,
// and what is open on the screen; the actions the views call; start-up,
// polling and mirroring to the back end.
import { indexItems, koreanStocks, MAX_EXCHANGES, publishers, sampleCoins, userPublisher, usStocks, etfs } from "./catalogue";
import { barSampleOf, sameSample, type BarSample } from "./bar_layout";
import { importPackage, type DeckPackage } from "./deck_package";
import { firstStartDoc, highestId, loadDoc, withAlertIds, type Alert, type Comp, type Deck, type Loaded, type StudioDoc } from "./doc";
import * as E from "./edits";
import { mergeMarket, pollOnce, UNKNOWN_OPERATION, type Source } from "./live";
import { Mirror, type Caller } from "./mirror";
import { DEFAULT_CFG, heardAlert, readRecords, withHeardAlerts, type FiredRecord, type ReportCfg, type ReportRecords } from "./report";
import type { Catalogue, RuleCtx } from "./rules";
import { EMPTY_MIRROR, mirroredOf, type MirroredKey, type MirroredSettings } from "./settings_mirror";
import type { Kind, Mk } from "./vocab";
import { NEUTRAL_WORDS, platformWordsOf, type PlatformWords } from "../style/platform_words";

export interface Broker {
  name: string;
  env: string;
}

export interface MenuItem {
  label: string;
  run?: () => void; // absent for a disabled entry
  title?: string;
}

export interface MenuState {
  x: number;
  y: number;
  title: string;
  items: MenuItem[];
  back: HTMLElement | null; // where focus returns when the menu closes
}

export interface DialogState {
  title: string;
  body: string[];
  confirm?: { label: string; run: () => void; danger?: boolean };
  back: HTMLElement | null;
}

// Why the page leaves the stored document alone and mirrors nothing:
// - "unreadable": the back end could not read studio.json (reason names it);
// - "damaged": it was read, but it is not a whole studio document;
// - "lost": there is none, yet the bar shows decks that only this page
//   publishes; starting afresh would wipe them, so only the user may.
export interface Blocked {
  why: "unreadable" | "damaged" | "lost";
  reason: string;
}

// The export or import dialog of a deck package.
export type DeckDialog = { kind: "export"; deckId: string } | { kind: "import"; text: string };

export interface AppInfo {
  isStore: boolean;
  storeStartup: string; // "on" / "off" in the store build
  version: string;
  words: PlatformWords; // the system's own words (start at sign-in, the key store)
}

export interface UiState {
  phase: "loading" | "ready" | "blocked";
  blocked: Blocked | null;
  doc: StudioDoc;
  cat: Catalogue;
  brokers: Broker[];
  missing: ReadonlySet<string>; // operations this back end does not offer
  view: "work" | "report";
  deckTab: "syms" | "alerts";
  ticker: number;
  panel: string | null; // the open section of the settings panel
  menu: MenuState | null;
  dialog: DialogState | null;
  searchOpen: boolean;
  highlight: string | null;
  focus: string | null; // id of a field to focus after the next render
  newGrade: number;
  dragging: boolean;
  settings: MirroredSettings; // the back end's settings the panel shows
  app: AppInfo;
  report: ReportRecords | null; // the last record ReportData gave
  reportState: "loading" | "ok" | "missing" | "failed";
  deckDialog: DeckDialog | null;
  barSample: BarSample | null; // the built-in sample the bar runs, if it does
  exStatus: Record<string, string>; // exchange name → why it does not answer
  unsaved: string | null; // why the page's work is not with the back end yet
}

export const POLL_MS = 4000;
export const REPORT_MS = 30000;

function initialCatalogue(): Catalogue {
  return { coins: sampleCoins(), stocks: [...usStocks(), ...etfs()], indexes: indexItems(), pubs: publishers(), rev: 1 };
}

type Listener = () => void;

// A failed call's text, without the "Error: " a thrown Error would add.
const errorText = (e: unknown) => String(e).replace(/^Error: /, "");

export class Studio {
  state: UiState = {
    phase: "loading",
    blocked: null,
    doc: firstStartDoc(),
    cat: initialCatalogue(),
    brokers: [],
    missing: new Set(),
    view: "work",
    deckTab: "syms",
    ticker: 0,
    panel: null,
    menu: null,
    dialog: null,
    searchOpen: false,
    highlight: null,
    focus: null,
    newGrade: 2,
    dragging: false,
    settings: EMPTY_MIRROR,
    app: { isStore: false, storeStartup: "", version: "", words: NEUTRAL_WORDS },
    report: null,
    reportState: "loading",
    deckDialog: null,
    barSample: null,
    exStatus: {},
    unsaved: null,
  };
  private listeners = new Set<Listener>();
  private ids = { c: 0, d: 0 };
  private missingLive = new Set<Source>();
  private mirror: Mirror;
  // Settings chosen in the panel that the back end has not taken yet.
  private pendingSets = new Map<MirroredKey, string>();
  // Fired alerts heard of that the log has not given back yet.
  private heardAlerts: FiredRecord[] = [];
  private logged: ReportRecords | null = null; // the log's records as last read
  // The report's choices and the reports saved in this page; they outlive
  // the report view, not the page.
  reportCfg: ReportCfg = DEFAULT_CFG;
  savedReports: ReportCfg[] = [];
  private pollTimer: unknown = null;
  private reportTimer: unknown = null;
  private unlisten: (() => void)[] = [];
  private ctxCache: { doc: StudioDoc | null; cat: Catalogue | null; brokers: Broker[] | null; ctx: RuleCtx | null } = {
    doc: null, cat: null, brokers: null, ctx: null,
  };

  constructor(
    private call: Caller,
    private listen: (event: string, fn: (data: unknown) => void) => () => void = () => () => undefined,
    private now: () => number = Date.now,
  ) {
    this.mirror = new Mirror({
      call,
      current: () => (this.state.phase === "ready" ? { doc: this.docWithIds(), ctx: this.ctx() } : null),
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      pendingSets: () => [...this.pendingSets].map(([key, value]) => ({ key, value })),
      setTaken: (set, answer) => {
        if (this.pendingSets.get(set.key as MirroredKey) === set.value) this.pendingSets.delete(set.key as MirroredKey);
        this.applySettings(answer);
      },
      onUnsaved: (why) => this.set({ unsaved: why }),
    });
  }

  subscribe(fn: Listener): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  // The state as it is now; a new object after every change.
  snapshot(): UiState {
    return this.state;
  }

  set(patch: Partial<UiState>): void {
    this.state = { ...this.state, ...patch };
    for (const fn of [...this.listeners]) fn();
  }

  // What the component rules are evaluated against; the same object while
  // nothing it depends on changed, so cached results stay valid.
  ctx(): RuleCtx {
    const { doc, cat, brokers } = this.state;
    const c = this.ctxCache;
    if (c.ctx && c.cat === cat && c.brokers === brokers && c.doc?.conn.cr === doc.conn.cr) return c.ctx;
    const ctx: RuleCtx = { cat, chosen: doc.conn.cr, broker: brokers.length > 0 };
    this.ctxCache = { doc, cat, brokers, ctx };
    return ctx;
  }

  // Alerts get their ids before the document is written, so the saved
  // document holds the same ids as the published lines.
  private docWithIds(): StudioDoc {
    const decks = withAlertIds(this.state.doc.decks, this.now());
    if (decks !== this.state.doc.decks) this.state = { ...this.state, doc: { ...this.state.doc, decks } };
    return this.state.doc;
  }

  // Called after every render: brings the back end in line within 300 ms.
  afterRender(): void {
    if (this.state.phase === "ready") this.mirror.schedule();
  }

  flush(): Promise<void> {
    return this.mirror.pass();
  }

  // ---- start-up -------------------------------------------------------

  async start(): Promise<void> {
    // Listening starts before the first call: an event that comes while
    // the start-up calls are on their way is newer than their answers.
    this.unlisten.push(
      this.listen("settings", (data) => this.applySettings(data)),
      this.listen("alert", (data) => this.onFired(data)),
      this.listen("layout", (data) => this.applyBarLayout(data)),
    );
    await this.loadBrokers();
    let loaded: Loaded | { kind: "unreadable"; reason: string };
    try {
      loaded = loadDoc(String((await this.call("StudioLoad")) ?? ""));
    } catch (e) {
      loaded = { kind: "unreadable", reason: errorText(e) };
    }
    const cat = { ...this.state.cat, stocks: this.withKoreanStocks(this.state.cat.stocks) };
    if (loaded.kind === "ok") {
      const doc = loaded.doc;
      for (const f of doc.myFeeds)
        if (!cat.pubs.some((p) => p.name === f.s)) cat.pubs = [...cat.pubs, userPublisher(f.s, f.short, f.feed)];
      this.ids = { c: highestId(doc.comps.map((c) => c.id), "c"), d: highestId(doc.decks.map((d) => d.id), "d") };
      this.set({ doc, cat: { ...cat, rev: cat.rev + 1 }, phase: "ready" });
    } else {
      let blocked: Blocked | null = null;
      if (loaded.kind === "unreadable") blocked = { why: "unreadable", reason: loaded.reason };
      else if (loaded.kind === "bad") blocked = { why: "damaged", reason: loaded.reason };
      else if (await this.barHasDecks())
        blocked = { why: "lost", reason: "it is missing, while the bar still shows decks made with it" };
      const doc = firstStartDoc();
      this.ids = { c: highestId(doc.comps.map((c) => c.id), "c"), d: 0 };
      this.set({ doc, cat: { ...cat, rev: cat.rev + 1 }, phase: blocked ? "blocked" : "ready", blocked });
    }
    await this.poll(true);
    this.schedulePoll();
    await Promise.all([this.loadSettings(), this.loadAppInfo(), this.loadReport(), this.loadBarLayout()]);
    this.reportTimer = setInterval(() => {
      if (this.state.view === "report" && !this.busy()) void this.loadReport();
    }, REPORT_MS);
    if (typeof window !== "undefined") window.addEventListener("focus", this.onFocus);
  }

  private async barHasDecks(): Promise<boolean> {
    try {
      const layout = await this.call("Layout");
      return Array.isArray(layout) && layout.some((l) => typeof l === "object" && l !== null && (l as { owned?: unknown }).owned === true);
    } catch {
      return false;
    }
  }

  private async loadBarLayout(): Promise<void> {
    try {
      this.applyBarLayout(await this.call("Layout"));
    } catch {
      // the next "layout" event brings it
    }
  }

  applyBarLayout(layout: unknown): void {
    const barSample = barSampleOf(layout);
    if (!sameSample(barSample, this.state.barSample)) this.set({ barSample });
  }

  private withKoreanStocks(stocks: Catalogue["stocks"]) {
    return stocks.some((s) => s.cty === "Korea") ? stocks : [...stocks, ...koreanStocks()];
  }

  async loadBrokers(): Promise<void> {
    try {
      const list = await this.call("BrokerList");
      const brokers = Array.isArray(list)
        ? list.filter((b) => typeof b === "object" && b !== null).map((b) => ({ name: String((b as Broker).name ?? ""), env: String((b as Broker).env ?? "") }))
        : [];
      const same = brokers.length === this.state.brokers.length && brokers.every((b, i) => b.name === this.state.brokers[i].name && b.env === this.state.brokers[i].env);
      if (!same) this.set({ brokers });
    } catch (e) {
      if (String(e) === UNKNOWN_OPERATION) this.addMissing("BrokerList");
    }
  }

  private addMissing(op: string): void {
    if (this.state.missing.has(op)) return;
    this.set({ missing: new Set([...this.state.missing, op]) });
  }

  // The user chose to start afresh after the document was lost. A document
  // that is there but unreadable or damaged is never replaced from here.
  startOver(): void {
    if (this.state.blocked?.why === "lost") this.set({ phase: "ready", blocked: null });
  }

  async openDataFolder(): Promise<void> {
    await this.call("OpenDataFolder").catch(() => undefined);
  }

  // ---- live data ---------------------------------------------------------

  // Polls are skipped while the user is in the middle of something.
  private busy(): boolean {
    const el = document.activeElement;
    const typing = el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;
    const s = this.state;
    return typing || s.dragging || s.menu !== null || s.dialog !== null || document.hidden;
  }

  async poll(force = false): Promise<void> {
    if (!force && this.busy()) return;
    const status = this.loadExchangeStatus();
    await pollOnce(
      {
        call: (name) => this.call(name),
        catalogue: () => this.state.cat,
        setCatalogue: (cat) => this.set({ cat }),
        setMissing: (m) => this.set({ missing: new Set([...this.state.missing, ...m]) }),
      },
      this.missingLive,
    );
    await status;
  }

  // Why exchanges do not answer, for the notes beside their figures.
  private async loadExchangeStatus(): Promise<void> {
    if (this.state.missing.has("ExchangeStatus")) return;
    let got: unknown;
    try {
      got = await this.call("ExchangeStatus");
    } catch (e) {
      if (String(e) === UNKNOWN_OPERATION) this.addMissing("ExchangeStatus");
      return;
    }
    const exStatus: Record<string, string> = {};
    if (typeof got === "object" && got !== null && !Array.isArray(got))
      for (const [k, v] of Object.entries(got)) if (typeof v === "string" && v) exStatus[k] = v;
    const cur = this.state.exStatus;
    const keys = Object.keys(exStatus);
    if (keys.length !== Object.keys(cur).length || keys.some((k) => cur[k] !== exStatus[k])) this.set({ exStatus });
  }

  // Market rows as StudioMarket returns them, applied now (the poll does
  // this every 4 s; the page benchmark drives it directly).
  applyMarket(rows: unknown): void {
    const cat = mergeMarket(this.state.cat, rows);
    if (cat !== this.state.cat) this.set({ cat });
  }

  private schedulePoll(): void {
    this.pollTimer = setInterval(() => void this.poll(), POLL_MS);
  }

  // ---- document edits -------------------------------------------------------

  edit(fn: (doc: StudioDoc) => StudioDoc): void {
    const doc = fn(this.state.doc);
    if (doc !== this.state.doc) this.set({ doc });
  }

  private nextComp(): string {
    return `c${++this.ids.c}`;
  }
  private nextDeck(): string {
    return `d${++this.ids.d}`;
  }

  koreanScope(): boolean {
    return this.state.brokers[0]?.name === "Korea Investment";
  }

  addComp(mk: Mk, k: Kind): string {
    const comp = E.newComp(this.nextComp(), mk, k, mk === "EQ" && this.koreanScope());
    this.edit((d) => E.addComp(d, comp));
    this.set({ focus: `name-${comp.id}` });
    return comp.id;
  }

  updateComp(id: string, patch: Partial<Comp>): void {
    this.edit((d) => E.updateComp(d, id, patch));
  }

  duplicateComp(id: string): void {
    this.edit((d) => E.duplicateComp(d, id, this.nextComp()));
  }

  deleteComp(id: string): void {
    this.edit((d) => E.deleteComp(d, id));
  }

  selectComp(mk: Mk, id: string): void {
    if (this.state.doc.sel[mk] !== id) this.edit((d) => ({ ...d, sel: { ...d.sel, [mk]: id } }));
  }

  addDeck(mk: Mk): string {
    const deck = E.newDeck(this.nextDeck(), mk);
    this.edit((d) => E.addDeck(d, deck));
    this.set({ focus: `deckname-${deck.id}`, deckTab: "syms" });
    return deck.id;
  }

  updateDeck(id: string, patch: Partial<Deck>): void {
    this.edit((d) => E.updateDeck(d, id, patch));
  }

  duplicateDeck(id: string): void {
    this.edit((d) => E.duplicateDeck(d, id, this.nextDeck(), this.now()));
  }

  deleteDeck(id: string): void {
    this.edit((d) => E.deleteDeck(d, id));
  }

  selectDeck(mk: Mk, id: string): void {
    if (this.state.doc.deck[mk] !== id) this.edit((d) => ({ ...d, deck: { ...d.deck, [mk]: id } }));
  }

  setCompInDeck(deckId: string, compId: string, on: boolean): void {
    this.edit((d) => E.setCompInDeck(d, deckId, compId, on));
  }

  placeDeck(deckId: string, ticker: number, line: number): void {
    this.edit((d) => E.placeDeck(d, deckId, ticker, line));
  }

  takeOff(deckId: string): void {
    this.edit((d) => E.takeOff(d, deckId));
  }

  clearLine(ticker: number, line: number): void {
    const id = this.state.doc.tickers[ticker]?.lines[line];
    if (id) this.takeOff(id);
  }

  addTicker(): void {
    this.edit(E.addTicker);
    this.set({ ticker: this.state.doc.tickers.length - 1 });
  }

  removeTicker(index: number): void {
    this.edit((d) => E.removeTicker(d, index));
    this.set({ ticker: 0 });
  }

  addHolding(mk: "EQ" | "CR", sym: string): void {
    this.edit((d) => E.addHolding(d, mk, sym));
  }

  sold(mk: "EQ" | "CR", sym: string): void {
    this.edit((d) => E.sold(d, mk, sym));
  }

  addAlert(deckId: string): void {
    const deck = this.state.doc.decks.find((d) => d.id === deckId);
    if (!deck) return;
    const alert = E.newAlert(deck.mk, this.state.newGrade, this.now());
    this.updateDeck(deckId, { alerts: [...deck.alerts, alert] });
  }

  editAlert(deckId: string, index: number, patch: Partial<Alert>): void {
    this.edit((d) => E.editAlert(d, deckId, index, patch));
  }

  toggleAlert(deckId: string, index: number): void {
    this.edit((d) => E.toggleAlert(d, deckId, index));
  }

  deleteAlert(deckId: string, index: number): void {
    this.edit((d) => E.deleteAlert(d, deckId, index));
  }

  toggleExchange(name: string): void {
    this.edit((d) => E.toggleExchange(d, name, MAX_EXCHANGES));
  }

  // A feed the user added by its address joins the catalogue and the document.
  addMyFeed(name: string, feed: string): void {
    const { cat } = this.state;
    if (!cat.pubs.some((p) => p.name === name))
      this.set({ cat: { ...cat, pubs: [...cat.pubs, userPublisher(name, name, feed)], rev: cat.rev + 1 } });
    this.edit((d) => (d.myFeeds.some((f) => f.s === name) ? d : { ...d, myFeeds: [...d.myFeeds, { s: name, short: name, feed }] }));
  }

  setMarket(mk: Mk): void {
    this.set({ view: "work" });
    if (this.state.doc.mk !== mk) this.edit((d) => ({ ...d, mk }));
  }

  // ---- overlays --------------------------------------------------------------

  openMenu(menu: Omit<MenuState, "back">): void {
    this.set({ menu: { ...menu, back: document.activeElement as HTMLElement | null } });
  }

  closeMenu(): void {
    const back = this.state.menu?.back;
    this.set({ menu: null });
    back?.focus();
  }

  confirm(title: string, body: string[], label: string, run: () => void): void {
    this.set({ menu: null, dialog: { title, body, confirm: { label, run, danger: true }, back: document.activeElement as HTMLElement | null } });
  }

  closeDialog(): void {
    const back = this.state.dialog?.back;
    this.set({ dialog: null });
    if (back?.isConnected) back.focus();
  }

  reportData(): Promise<unknown> {
    return this.call("ReportData");
  }

  onAlert(fn: () => void): () => void {
    return this.listen("alert", fn);
  }

  async openSettings(): Promise<void> {
    await this.call("OpenSettings").catch(() => undefined);
  }

  stop(): void {
    this.mirror.stop();
    if (this.pollTimer !== null) clearInterval(this.pollTimer as ReturnType<typeof setInterval>);
    if (this.reportTimer !== null) clearInterval(this.reportTimer as ReturnType<typeof setInterval>);
    for (const off of this.unlisten.splice(0)) off();
    if (typeof window !== "undefined") window.removeEventListener("focus", this.onFocus);
  }

  // ---- the settings panel and the report ------------------------------------

  // Calls a bound operation for the panel's blocks, which show its answer or error.
  op(name: string, ...args: unknown[]): Promise<unknown> {
    return this.call(name, ...args);
  }

  async loadSettings(): Promise<void> {
    try {
      this.applySettings(await this.call("Settings"));
    } catch {
      // the next "settings" event brings them
    }
  }

  // The back end's settings, but for those chosen here that it has not taken yet.
  applySettings(data: unknown): void {
    const next = mirroredOf(data);
    if (!next) return;
    for (const [k, v] of this.pendingSets) next[k] = v;
    const cur = this.state.settings;
    if ((Object.keys(next) as MirroredKey[]).some((k) => next[k] !== cur[k])) this.set({ settings: next });
  }

  // Sends a setting only when it differs from what the page last knew, at
  // once; the mirror keeps sending it until the back end takes it.
  async setSetting(key: MirroredKey, value: string): Promise<void> {
    if (this.state.settings[key] === value) return;
    this.pendingSets.set(key, value);
    this.set({ settings: { ...this.state.settings, [key]: value } });
    await this.mirror.pass();
  }

  async loadAppInfo(): Promise<void> {
    const ask = async <T>(name: string, fallback: T, ok: (v: unknown) => boolean): Promise<T> => {
      try {
        const v = await this.call(name);
        return ok(v) ? (v as T) : fallback;
      } catch {
        return fallback;
      }
    };
    const isText = (v: unknown) => typeof v === "string";
    const [isStore, version, words] = await Promise.all([
      ask("IsStore", false, (v) => typeof v === "boolean"),
      ask("AppVersion", "", isText),
      ask<unknown>("PlatformWords", null, () => true).then(platformWordsOf),
    ]);
    const storeStartup = isStore ? await ask("StoreStartup", "", isText) : "";
    this.set({ app: { isStore, storeStartup, version, words } });
  }

  // The store build's start-up task may have been switched in the system's
  // settings meanwhile: ask again whenever the window comes to the front.
  private onFocus = () => {
    if (!this.state.app.isStore) return;
    this.call("StoreStartup").then(
      (v) => typeof v === "string" && v !== this.state.app.storeStartup && this.set({ app: { ...this.state.app, storeStartup: v } }),
      () => undefined,
    );
  };

  // A fired alert is in the report at once, and stays there until the log,
  // read again now, gives its record back.
  private onFired(data: unknown): void {
    const f = heardAlert(data);
    if (f) {
      this.heardAlerts.push(f);
      if (this.logged) this.showReport(this.logged);
    }
    void this.loadReport();
  }

  private showReport(logged: ReportRecords): void {
    this.logged = logged;
    const { rec, heard } = withHeardAlerts(logged, this.heardAlerts);
    this.heardAlerts = heard;
    this.set({ report: rec, reportState: "ok" });
  }

  // A symbol's price history over "1d" or "1y" (the report's prices after firing).
  history(sym: string, span: "1d" | "1y"): Promise<unknown> {
    return this.call("History", sym, span);
  }

  // A failed read leaves the previous records.
  async loadReport(): Promise<void> {
    try {
      this.showReport(readRecords(await this.call("ReportData")));
    } catch (e) {
      if (String(e) === UNKNOWN_OPERATION) this.set({ reportState: "missing" });
      else if (this.state.reportState !== "ok") this.set({ reportState: "failed" });
    }
  }

  // "Request" on an exchange this version does not have: noted in the
  // document and sent; the sending's outcome is not the user's concern.
  requestExchange(name: string): void {
    this.edit((d) => (d.xreq.includes(name) ? d : { ...d, xreq: [...d.xreq, name] }));
    this.call("RequestExchange", name).catch(() => undefined);
  }

  // ---- deck packages ----------------------------------------------------------

  openDeckDialog(deckDialog: DeckDialog): void {
    this.set({ deckDialog, menu: null });
  }

  closeDeckDialog(): void {
    this.set({ deckDialog: null });
  }

  // Adds a read package as a new deck of its market and shows it there.
  importDeck(pkg: DeckPackage): string {
    const got = importPackage(
      this.state.doc,
      pkg,
      { comp: () => this.nextComp(), deck: () => this.nextDeck() },
      { now: this.now(), koreanScope: this.koreanScope(), knownSource: (n) => this.state.cat.pubs.some((p) => p.name === n) },
    );
    const { cat } = this.state;
    if (got.feeds.length)
      this.set({ cat: { ...cat, pubs: [...cat.pubs, ...got.feeds.map((f) => userPublisher(f.s, f.short, f.feed))], rev: cat.rev + 1 } });
    this.set({ doc: { ...got.doc, mk: pkg.mk }, view: "work", deckTab: "syms" });
    return got.deckId;
  }
}
