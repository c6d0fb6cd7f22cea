// Column ③: the market's decks as tabs, the selected deck as a card with its
// name and place on the ticker, and below it the deck's components and
// result, or its alerts.
import type { Deck } from "../doc";
import { plural } from "../format";
import { priceOf } from "../prices";
import { compsById, deckKindLabel, deckPlace, deckResult, loopTime, showsBoth, type DeckEntry } from "../rules";
import type { Studio, UiState } from "../store";
import { MARKET_INFO } from "../vocab";
import { AlertsTab } from "./AlertsTab";
import { useStudio } from "./context";
import { QuoteCells } from "./QuoteCells";
import { isMenuKey, menuPosition, Tabs, TextField } from "./controls";
import { Divider } from "./Divider";
import { SourceNotes, sourceNotes } from "./SourceNotes";
import { ROW_HEIGHT, VirtualRows } from "./VirtualRows";

export function placeText(s: UiState, deckId: string): string {
  const at = deckPlace(s.doc, deckId);
  if (!at) return "Not on the bar";
  const ticker = s.doc.tickers.length > 1 ? `Ticker ${at.t + 1} (${s.doc.tickers[at.t].pos}) · ` : "";
  return `On the bar · ${ticker}line ${at.l + 1}`;
}

export function askDeleteDeck(studio: Studio, s: UiState, d: Deck): void {
  const on = deckPlace(s.doc, d.id);
  studio.confirm(
    `Delete the deck “${d.nm}”?`,
    [
      on ? "Its line on the bar becomes empty." : "It is not on the bar.",
      d.alerts.length ? `Its ${plural(d.alerts.length, "alert goes", "alerts go")} with it. The components stay.` : "Its components stay.",
    ],
    "Delete deck",
    () => studio.deleteDeck(d.id),
  );
}

export function deckMenu(studio: Studio, s: UiState, d: Deck, e: MouseEvent | KeyboardEvent): void {
  e.preventDefault();
  const t = s.ticker;
  const at = deckPlace(s.doc, d.id);
  const two = s.doc.tickers.length > 1;
  const lines = [0, 1, 2].map((l) => {
    const here = at?.t === t && at.l === l;
    return { label: `${here ? "● " : ""}Put on ${two ? `ticker ${t + 1} · ` : ""}line ${l + 1}`, run: () => studio.placeDeck(d.id, t, l) };
  });
  studio.openMenu({
    ...menuPosition(e),
    title: d.nm,
    items: [
      { label: "Rename", run: () => (studio.selectDeck(d.mk, d.id), studio.set({ menu: null, focus: `deckname-${d.id}` })) },
      { label: "Duplicate", run: () => studio.duplicateDeck(d.id) },
      { label: "Export…", run: () => studio.openDeckDialog({ kind: "export", deckId: d.id }) },
      ...lines,
      at ? { label: "Take off the bar", run: () => studio.takeOff(d.id) } : { label: "Take off the bar", title: "It is not on the bar" },
      { label: "Delete", run: () => askDeleteDeck(studio, s, d) },
    ],
  });
}

function ResultList({ d, entries, dups }: { d: Deck; entries: DeckEntry[]; dups: number }) {
  const { studio, s } = useStudio();
  const byId = compsById(s.doc);
  const comps = d.comps.map((id) => byId.get(id)).filter((c) => c !== undefined);
  const exchanges = new Set(entries.map((e) => e.ex).filter(Boolean));
  return (
    <div class="result">
      <div class="result-head">
        <h3>
          Deck result <span class="dim">· {plural(entries.length, MARKET_INFO[d.mk].unit.replace(/s$/, ""), MARKET_INFO[d.mk].unit)}</span>
          {dups > 0 && <span class="dim"> · {plural(dups, "duplicate", "duplicates")} removed</span>}
        </h3>
        {d.mk === "CR" && (
          <div class="radio-row" role="radiogroup" aria-label="The same coin from several exchanges">
            {["Merge", "Show both"].map((v) => (
              <label key={v}>
                <input type="radio" name={`xsame-${d.id}`} checked={(d.xsame ?? "Merge") === v} onChange={() => studio.updateDeck(d.id, { xsame: v })} />
                {v}
              </label>
            ))}
          </div>
        )}
      </div>
      <SourceNotes notes={sourceNotes(s, comps, entries)} />
      <VirtualRows
        items={entries}
        rowHeight={ROW_HEIGHT}
        class="symlist result-list"
        row={(e) => {
          const q = priceOf(s.cat, e);
          return (
            <li key={`${e.s}@${e.ex ?? ""}`} class={s.highlight === e.s ? "hl" : ""} data-sym={e.s}>
              <span class="sym">
                {e.s}
                {exchanges.size > 1 && <span class="dim"> · {e.ex}</span>}
              </span>
              <span class="from dim">{comps[e.ci]?.nm}</span>
              <QuoteCells q={q} />
            </li>
          );
        }}
      />
    </div>
  );
}

function SymbolsTab({ d, entries, dups }: { d: Deck; entries: DeckEntry[]; dups: number }) {
  const { studio, s } = useStudio();
  const comps = s.doc.comps.filter((c) => c.mk === d.mk);
  return (
    <div class="deck-syms">
      <div
        class="dropzone comps-drop"
        aria-label="Components in this deck"
        role="group"
      >
        {comps.length === 0 && <p class="tip">This market has no components yet — make one in ①.</p>}
        <ul class="checklist">
          {comps.map((c) => (
            <li key={c.id}>
              <label>
                <input type="checkbox" checked={d.comps.includes(c.id)} onChange={(e) => studio.setCompInDeck(d.id, c.id, (e.currentTarget as HTMLInputElement).checked)} />
                <span>{c.nm || "Unnamed"}</span>
              </label>
            </li>
          ))}
        </ul>
        <p class="drop-hint">Drop a component here to add it.</p>
      </div>
      <ResultList d={d} entries={entries} dups={dups} />
    </div>
  );
}

export function DeckCard({ d, entries }: { d: Deck; entries: DeckEntry[] }) {
  const { s } = useStudio();
  const byId = compsById(s.doc);
  return (
    <div class={`card mk-${d.mk}`}>
      <div class="card-kind">{deckKindLabel(d, byId)}</div>
      <div class="card-name">{d.nm || "Unnamed deck"}</div>
      <div class="card-first">{entries.slice(0, 3).map((e) => e.s).join(" · ") || "—"}</div>
      <div class="card-count">
        {plural(entries.length, MARKET_INFO[d.mk].unit.replace(/s$/, ""), MARKET_INFO[d.mk].unit)} · loop {loopTime(entries.length)}
      </div>
    </div>
  );
}

export function DeckColumn() {
  const { studio, s } = useStudio();
  const mk = s.doc.mk;
  const decks = s.doc.decks.filter((d) => d.mk === mk);
  const d = decks.find((x) => x.id === s.doc.deck[mk]);
  const result = d ? deckResult(d, compsById(s.doc), studio.ctx()) : { entries: [], dups: 0 };
  return (
    <section class="col col3" aria-labelledby="col3-title">
      <h2 id="col3-title" class="col-title">
        <span class="step">③</span> Decks
      </h2>
      <div class="deck-tabs" role="tablist" aria-label="Decks">
        {decks.map((x) => (
          <button
            key={x.id}
            type="button"
            role="tab"
            aria-selected={x.id === d?.id}
            class={x.id === d?.id ? "tab on" : "tab"}
            draggable
            data-deck={x.id}
            onClick={() => studio.selectDeck(mk, x.id)}
            onContextMenu={(e) => deckMenu(studio, s, x, e)}
            onKeyDown={(e) => isMenuKey(e) && deckMenu(studio, s, x, e)}
            onDragStart={(e) => {
              e.dataTransfer?.setData("text/x-tickwell-deck", x.id);
              studio.set({ dragging: true });
            }}
            onDragEnd={() => studio.set({ dragging: false })}
          >
            {x.nm || "Unnamed"}
          </button>
        ))}
        <button type="button" class="tab add" onClick={() => studio.addDeck(mk)}>
          + New
        </button>
        <button type="button" class="tab add" onClick={() => studio.openDeckDialog({ kind: "import", text: "" })}>
          Import
        </button>
      </div>
      {!d ? (
        <div class="col-scroll">
          <p class="tip">Make a deck with “+ New”, then tick or drag components into it.</p>
        </div>
      ) : (
        <div
          class="deck-split"
          onDragOver={(e) => e.dataTransfer?.types.includes("text/x-tickwell-comp") && e.preventDefault()}
          onDrop={(e) => {
            const id = e.dataTransfer?.getData("text/x-tickwell-comp");
            if (!id) return;
            e.preventDefault();
            studio.setCompInDeck(d.id, id, true);
            studio.set({ dragging: false });
          }}
        >
          <div class="deck-top col-scroll" onContextMenu={(e) => deckMenu(studio, s, d, e)}>
            <DeckCard d={d} entries={result.entries} />
            <TextField id={`deckname-${d.id}`} label="Deck name" value={d.nm} onInput={(v) => studio.updateDeck(d.id, { nm: v })} maxLength={80} />
            <p class="place">
              {placeText(s, d.id)}
              {showsBoth(d) && <span class="dim"> · shows both</span>}
            </p>
            <div class="deck-actions">
              <button type="button" class="small" onClick={(e) => deckMenu(studio, s, d, e)}>
                Deck menu…
              </button>
              <button type="button" class="small" onClick={() => studio.openDeckDialog({ kind: "export", deckId: d.id })}>
                Export…
              </button>
            </div>
          </div>
          <Divider kind="split" />
          <div class="deck-bottom">
            <Tabs
              label="Deck view"
              value={s.deckTab}
              tabs={[
                { id: "syms", label: mk === "NW" ? "Sources" : "Symbols" },
                ...(mk === "NW" ? [] : [{ id: "alerts" as const, label: `Alerts · ${d.alerts.length}` }]),
              ]}
              onChange={(t) => studio.set({ deckTab: t })}
            />
            <div class="col-scroll" data-scroll="deck">
              {s.deckTab === "alerts" && mk !== "NW" ? (
                <AlertsTab d={d} entries={result.entries} price={(e) => priceOf(s.cat, e)} />
              ) : (
                <SymbolsTab d={d} entries={result.entries} dups={result.dups} />
              )}
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
