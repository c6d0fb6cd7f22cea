// The studio page: top bar, market tabs with their notice, the four columns
// (or the report), and the overlays. Global keys: Ctrl+K opens the search,
// Escape closes the topmost overlay.
import { useEffect } from "preact/hooks";
import { plural } from "../format";
import type { Blocked, Studio, UiState } from "../store";
import { MARKET_INFO, MARKETS, type Mk } from "../vocab";
import { ComponentsColumn } from "./ComponentsColumn";
import { StudioContext, useStudio } from "./context";
import { DeckColumn } from "./DeckColumn";
import { DeckDialogs, useDeckPaste } from "./DeckTransfer";
import { applyAll, Divider } from "./Divider";
import { EditorColumn } from "./EditorColumn";
import { Guide } from "./Guide";
import { ConfirmDialog, ContextMenu } from "./Overlays";
import { SettingsPanel } from "./Panel";
import { ReportView } from "./Report";
import { useStudioPlace } from "./place";
import { SearchBox } from "./Search";
import { TickerColumn } from "./TickerColumn";
import { useStore } from "./use_store";

function notice(mk: Mk, s: UiState): { head: string; text: string } | null {
  const broker = s.brokers.length > 0;
  if (mk === "EQ")
    return broker
      ? { head: "On the bar.", text: "Hand-picked and holdings decks run on the bar with your broker's prices. Sector leaders and rules for stocks come later. Prices here are live only for symbols on the bar." }
      : { head: "Not on the bar yet.", text: "Stock decks run on the bar once your broker is connected — in the next version. The prices here are sample data." };
  if (mk === "IX") return { head: "Not on the bar yet.", text: "Index decks run on the bar in a later version. The prices here are sample data." };
  if (mk === "NW")
    return {
      head: "On the bar.",
      text: "Headlines come from each source's own feed, read every five minutes, without a key and without passing through our server. In take mode a click on a headline opens the article; ECB items carry a note that they are free to read on the ECB's site.",
    };
  return null;
}

// What this back end does not offer yet, said where it matters.
function missingNote(mk: Mk, s: UiState): string {
  if (mk === "EQ" && s.missing.has("StudioStocks")) return "Live stock prices are not available in this version of Tickwell.";
  if (mk === "NW" && s.missing.has("StudioNews")) return "Live headlines are not available in this version of Tickwell; the ones shown are samples.";
  if (mk === "CR" && s.missing.has("StudioMarket")) return "Live market lists are not available in this version of Tickwell; the prices shown are samples.";
  return "";
}

// Search and the settings panel work on the studio, so they wait until it is open.
function TopBar() {
  const { studio, s } = useStudio();
  const open = s.phase === "ready";
  return (
    <header class="top">
      <div class="brand">
        <h1>Deck studio</h1>
        <span class="flow">Components → Decks → Ticker</span>
      </div>
      <Guide />
      <button type="button" class="search-btn" disabled={!open} onClick={() => studio.set({ searchOpen: true })} aria-keyshortcuts="Control+K">
        <span aria-hidden="true">⌕</span> Search <kbd>Ctrl K</kbd>
      </button>
      <button type="button" class="icon gear" aria-label="Settings" title="Settings" disabled={!open} onClick={() => studio.set({ panel: "Connections" })}>
        ⚙
      </button>
    </header>
  );
}

// What the page says when it leaves the stored document alone. Only a lost
// document may be started afresh from here; one that is there is never
// written over, so the user moves it aside (or repairs it) and tries again.
const BLOCKED_TEXT: Record<Blocked["why"], { head: string; next: string }> = {
  unreadable: {
    head: "Your studio could not be opened",
    next: "Nothing is saved or sent to the bar from this window, so the file stays exactly as it is. When it can be read again, choose Try again.",
  },
  damaged: {
    head: "Your studio document could not be read",
    next: "It is left exactly as it is: nothing is saved or sent to the bar from this window. To start afresh, move studio.json out of the data folder (keep it if you want to repair it), then choose Try again.",
  },
  lost: {
    head: "Your studio document could not be found",
    next: "The bar's lines are left as they are, and nothing is saved or sent to the bar until you choose to start over.",
  },
};

function Blocked() {
  const { studio, s } = useStudio();
  if (s.phase !== "blocked" || !s.blocked) return null;
  const { why, reason } = s.blocked;
  const text = BLOCKED_TEXT[why];
  return (
    <div class="blocked" role="alert">
      <p>
        <b>{text.head}:</b> <span class="blocked-reason">{reason}</span>.
      </p>
      <p>{text.next}</p>
      <div class="blocked-buttons">
        <button type="button" onClick={() => location.reload()}>
          Try again
        </button>
        {why === "lost" ? (
          <button
            type="button"
            onClick={() =>
              studio.confirm(
                "Start over with an empty studio?",
                ["The decks on the bar were made with the lost studio document; they are taken off the bar at your next change."],
                "Start over",
                () => studio.startOver(),
              )
            }
          >
            Start over…
          </button>
        ) : (
          <button type="button" onClick={() => void studio.openDataFolder()}>
            Open data folder
          </button>
        )}
      </div>
    </div>
  );
}

// Said for as long as the back end has not taken the page's work; the work
// stays here and the mirror keeps sending it.
function Unsaved() {
  const { s } = useStudio();
  return (
    <p class="unsaved" role="status">
      {s.unsaved ? `Not saved yet — ${s.unsaved}. Your changes are kept in this window and sent again shortly.` : ""}
    </p>
  );
}

function MarketTabs() {
  const { studio, s } = useStudio();
  const mk = s.doc.mk;
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    const order = [...MARKETS, "report"] as const;
    const cur = s.view === "report" ? order.length - 1 : MARKETS.indexOf(mk);
    const next = order[(cur + (e.key === "ArrowRight" ? 1 : order.length - 1)) % order.length];
    e.preventDefault();
    if (next === "report") studio.set({ view: "report" });
    else studio.setMarket(next);
    requestAnimationFrame(() => document.querySelector<HTMLElement>(".mtabs [aria-selected=true]")?.focus());
  };
  return (
    <nav class="mtabs" role="tablist" aria-label="Markets">
      {MARKETS.map((m) => {
        const on = s.view === "work" && m === mk;
        const count = s.doc.decks.filter((d) => d.mk === m).length;
        return (
          <button key={m} type="button" role="tab" aria-selected={on} tabIndex={on ? 0 : -1} class={on ? "mtab on" : "mtab"} data-mk={m} onClick={() => studio.setMarket(m)} onKeyDown={onKey}>
            <span class="micon" aria-hidden="true">
              {MARKET_INFO[m].icon}
            </span>
            {MARKET_INFO[m].name}
            {/* A text, not the number: Preact writes a falsy child such as 0 or "" again
                on every render, and outside the columns that lays out the whole page. */}
            <span class="mcount" aria-label={plural(count, "deck", "decks")}>
              {String(count)}
            </span>
          </button>
        );
      })}
      <button
        type="button"
        role="tab"
        aria-selected={s.view === "report"}
        tabIndex={s.view === "report" ? 0 : -1}
        class={s.view === "report" ? "mtab report on" : "mtab report"}
        onClick={() => studio.set({ view: "report" })}
        onKeyDown={onKey}
      >
        Report
      </button>
    </nav>
  );
}

function Notice() {
  const { s } = useStudio();
  if (s.view !== "work") return <div class="notice" />;
  const n = notice(s.doc.mk, s);
  const missing = missingNote(s.doc.mk, s);
  return (
    <div class="notice" aria-live="polite">
      {n && (
        <p>
          <b>{n.head}</b> {n.text}
        </p>
      )}
      {missing ? <p class="missing">{missing}</p> : null}
    </div>
  );
}

export function App({ studio }: { studio: Studio }) {
  const s = useStore(studio);
  useEffect(applyAll, []);
  useDeckPaste(studio);
  useStudioPlace(studio);

  // Each render is followed by the pass that mirrors the page to the back
  // end, and by any focus the last action asked for.
  useEffect(() => {
    studio.afterRender();
    if (s.focus) {
      const el = document.getElementById(s.focus);
      if (el) {
        el.focus();
        if (el instanceof HTMLInputElement) el.select();
      }
      studio.state = { ...studio.state, focus: null };
    }
  });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const st = studio.state;
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") {
        e.preventDefault();
        if (st.phase === "ready" && !st.dialog && !st.menu) studio.set({ searchOpen: true, panel: null });
      } else if (e.key === "Escape") {
        if (st.dialog) studio.closeDialog();
        else if (st.menu) studio.closeMenu();
        else if (st.searchOpen) studio.set({ searchOpen: false });
        else if (st.panel) studio.set({ panel: null });
        else if (st.highlight) studio.set({ highlight: null });
        else return;
        e.preventDefault();
      }
    };
    addEventListener("keydown", onKey);
    return () => removeEventListener("keydown", onKey);
  }, [studio]);

  return (
    <StudioContext.Provider value={{ studio, s }}>
      <div class={`studio phase-${s.phase}`}>
        <TopBar />
        <Unsaved />
        {s.phase === "loading" && (
          <p class="loading" role="status">
            Opening your studio…
          </p>
        )}
        <Blocked />
        {s.phase === "ready" && <MarketTabs />}
        {s.phase === "ready" && <Notice />}
        {s.phase !== "ready" ? null : s.view === "report" ? (
          <ReportView />
        ) : (
          <main class="cols">
            <ComponentsColumn />
            <Divider kind="c1" />
            <EditorColumn />
            <Divider kind="c2" />
            <DeckColumn />
            <Divider kind="c4" />
            <TickerColumn />
          </main>
        )}
        {s.panel && <SettingsPanel />}
        {s.searchOpen && <SearchBox />}
        <ContextMenu />
        <ConfirmDialog />
        <DeckDialogs />
      </div>
    </StudioContext.Provider>
  );
}
