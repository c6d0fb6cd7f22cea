// Column ④: the tickers and their three lines. A line takes a deck by drop or
// from its "choose…" list, and previews what it will run.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Deck } from "../doc";
import { changeClass, changeText, priceText } from "../format";
import { priceOf } from "../prices";
import type { BarSample } from "../bar_layout";
import { compsById, deckComps, deckPlace, deckResult, type Entry } from "../rules";
import { CRYPTO_SESSION, indexSession, stockSession } from "../session";
import { MARKET_INFO, MARKETS } from "../vocab";
import type { Studio } from "../store";
import { useStudio } from "./context";
import { Select, Tabs } from "./controls";
import { deckMenu } from "./DeckColumn";
import { memo } from "./memo";
import { SAMPLE_TITLE } from "./QuoteCells";
import { isSample, SourceNotes, sourceNotes } from "./SourceNotes";

const PREVIEW_MAX = 12;
// The preview's box (see .preview in studio.css): three rows of cells at
// least 150 px wide, 10 px apart; a news preview is one column.
const PREVIEW_ROWS = 3;
const PREVIEW_CELL = 150;
const PREVIEW_GAP = 10;

// How many entries the preview box shows at its width. Entries beyond it
// would be hidden by the box yet laid out again at every live refresh.
function usePreviewFit(columns: boolean) {
  const box = useRef<HTMLUListElement>(null);
  const [fit, setFit] = useState(columns ? PREVIEW_MAX : PREVIEW_ROWS);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || !columns) return;
    const measure = () => {
      const across = Math.max(1, Math.floor((el.clientWidth + PREVIEW_GAP) / (PREVIEW_CELL + PREVIEW_GAP)));
      setFit(Math.min(PREVIEW_MAX, across * PREVIEW_ROWS));
    };
    measure();
    const resize = new ResizeObserver(measure);
    resize.observe(el);
    return () => resize.disconnect();
  }, [columns]);
  return { box, fit };
}

// Headlines of a news deck's sources, filtered by each component's keywords.
export function newsPreview(comps: ReturnType<typeof deckComps>, heads: ReadonlyMap<string, { short: string; heads: string[]; live?: boolean }>) {
  const out: { src: string; title: string; sample: boolean }[] = [];
  for (const c of comps) {
    const kws = (c.kw ?? "").toLowerCase().split(",").map((k) => k.trim()).filter(Boolean);
    for (const name of c.list ?? []) {
      if (c.skip.includes(name)) continue;
      const p = heads.get(name);
      for (const title of p?.heads ?? []) {
        const low = title.toLowerCase();
        if (kws.length && !kws.some((k) => low.includes(k))) continue;
        out.push({ src: p!.short || name, title, sample: !p!.live });
      }
    }
  }
  return out.slice(0, PREVIEW_MAX);
}

function Preview({ d }: { d: Deck }) {
  const { studio, s } = useStudio();
  const { box, fit } = usePreviewFit(d.mk !== "NW");
  const byId = compsById(s.doc);
  const comps = deckComps(d, byId);
  if (d.mk === "NW") {
    const pubs = new Map(s.cat.pubs.map((p) => [p.name, p]));
    const items = newsPreview(comps, pubs).slice(0, fit);
    return (
      <>
        <ul class="preview news" aria-label="Preview" ref={box}>
          {items.length === 0 && <li class="dim">No headlines yet</li>}
          {items.map((h, i) => (
            <li key={i} class={h.sample ? "sample" : undefined} title={h.sample ? "Sample headline — not read from the feed yet" : undefined}>
              <span class="src">{h.src}</span> <span class="title">{h.title}</span>
            </li>
          ))}
        </ul>
        <SourceNotes notes={sourceNotes(s, comps, [])} />
      </>
    );
  }
  const entries = deckResult(d, byId, studio.ctx()).entries;
  return (
    <>
      <PreviewCells entries={entries.slice(0, fit)} box={box} several={new Set(entries.map((e) => e.ex).filter(Boolean)).size > 1} />
      <SourceNotes notes={sourceNotes(s, comps, entries.slice(0, fit))} />
    </>
  );
}

// Symbols with price and change, as the bar will run them.
function PreviewCells({ entries, box, several }: { entries: readonly Entry[]; box?: ReturnType<typeof usePreviewFit>["box"]; several: boolean }) {
  const { s } = useStudio();
  return (
    <ul class="preview" aria-label="Preview" ref={box}>
      {entries.length === 0 && <li class="dim">Nothing to show yet</li>}
      {entries.map((e, i) => {
        const q = priceOf(s.cat, e);
        const sample = isSample(q);
        // Keyed by place: when a ranking moves, the cells keep their place
        // and take new texts, which lays out far less than moving them.
        return (
          <li key={i} data-sym={e.s} class={sample ? "sample" : undefined} title={sample ? SAMPLE_TITLE : undefined}>
            <span class="sym">
              {e.s}
              {several && <span class="dim">·{e.ex}</span>}
            </span>
            <span class="px">{q ? priceText(q.px) : "—"}</span>
            <span class={`chg ${q ? changeClass(q.chg) : ""}`}>{q ? changeText(q.chg) : ""}</span>
          </li>
        );
      })}
    </ul>
  );
}

// The bar's first line while it runs the built-in sample: shown as what it
// is, with the ways to replace it (the line's list, or a deck dropped here).
function SampleLine({ sample }: { sample: BarSample }) {
  const { s } = useStudio();
  const { box, fit } = usePreviewFit(true);
  const entries = sample.syms.map((sym) => ({ s: sym, ex: "Coinbase", set: "USD" }));
  return (
    <>
      <p class="sample-line-note">
        The bar runs the built-in sample here until one of your decks is on the bar. Choose a deck for this line, or drop one here, to replace it.
      </p>
      <PreviewCells entries={entries.slice(0, fit)} box={box} several={false} />
      <SourceNotes notes={sourceNotes(s, [], entries.slice(0, fit))} />
    </>
  );
}

function sessionBadge(d: Deck, s: ReturnType<typeof useStudio>["s"], now: Date): string {
  if (d.mk === "CR") return CRYPTO_SESSION;
  if (d.mk === "EQ") return stockSession(now);
  if (d.mk === "IX") {
    const names = new Set(deckComps(d, compsById(s.doc)).flatMap((c) => c.list ?? []));
    return indexSession(s.cat.indexes.filter((i) => names.has(i.s)), now);
  }
  return "● every 5 min";
}

function Line({ t, l }: { t: number; l: number }) {
  const { studio, s } = useStudio();
  const id = s.doc.tickers[t].lines[l];
  const d = s.doc.decks.find((x) => x.id === id);
  const onDrop = (e: DragEvent) => {
    const deck = e.dataTransfer?.getData("text/x-tickwell-deck");
    if (!deck) return;
    e.preventDefault();
    studio.placeDeck(deck, t, l);
    studio.set({ dragging: false });
  };
  const sample = !d && t === 0 && l === 0 ? s.barSample : null;
  return (
    <li
      class={d ? "tline full" : sample ? "tline sample-line" : "tline"}
      data-ticker={t + 1}
      data-line={l + 1}
      onDragOver={(e) => e.dataTransfer?.types.includes("text/x-tickwell-deck") && e.preventDefault()}
      onDrop={onDrop}
      onContextMenu={(e) => d && deckMenu(studio, s, d, e)}
    >
      <LineHead
        studio={studio}
        decks={s.doc.decks}
        d={d}
        id={id}
        t={t}
        l={l}
        badge={d ? sessionBadge(d, s, new Date()) : sample ? CRYPTO_SESSION : ""}
        sample={sample?.name ?? ""}
      />
      {d && <Preview d={d} />}
      {sample && <SampleLine sample={sample} />}
    </li>
  );
}

// A line's head and controls, memoised: a live refresh renders only its preview.
// sample: the name of the built-in sample the bar runs on this line, or "".
const LineHead = memo(function LineHead(props: {
  studio: Studio; decks: Deck[]; d: Deck | undefined; id: string | null | undefined; t: number; l: number; badge: string; sample: string;
}) {
  const { studio, decks, d, id, t, l, badge, sample } = props;
  return (
    <>
      <div class="tline-head">
        <span class="tline-no">Line {l + 1}</span>
        <span class="tline-deck">
          {d ? `${MARKET_INFO[d.mk].icon} ${d.nm || "Unnamed"}` : sample ? `${MARKET_INFO.CR.icon} ${sample}` : "Drop a deck here"}
        </span>
        {sample && !d && <span class="badge sample-badge">built-in sample</span>}
        <span class="badge session">{badge}</span>
      </div>
      <div class="tline-ctl">
        <Select
          label={`Deck on line ${l + 1}`}
          hideLabel
          value={id ?? ""}
          options={[{ value: "", label: sample && !d ? "replace with…" : "choose…" }]}
          groups={MARKETS.map((mk) => ({
            label: MARKET_INFO[mk].name,
            options: decks.filter((x) => x.mk === mk).map((x) => ({ value: x.id, label: x.nm || "Unnamed" })),
          })).filter((g) => g.options.length > 0)}
          onChange={(v) => (v ? studio.placeDeck(v, t, l) : studio.clearLine(t, l))}
        />
        {d && (
          <button type="button" class="small" onClick={() => studio.takeOff(d.id)}>
            Take off
          </button>
        )}
      </div>
    </>
  );
});

export function TickerColumn() {
  const { studio, s } = useStudio();
  const t = Math.min(s.ticker, s.doc.tickers.length - 1);
  const off = s.doc.decks.filter((d) => !deckPlace(s.doc, d.id));
  return (
    <section class="col col4" aria-labelledby="col4-title">
      <h2 id="col4-title" class="col-title">
        <span class="step">④</span> Ticker
      </h2>
      <Tabs
        label="Tickers"
        value={String(t)}
        tabs={s.doc.tickers.map((x, i) => ({ id: String(i), label: `Ticker ${i + 1} · ${x.pos}` }))}
        onChange={(v) => studio.set({ ticker: Number(v) })}
        extra={
          <>
            {s.doc.tickers.length < 2 && (
              <button type="button" class="tab add" onClick={() => studio.addTicker()}>
                + Ticker
              </button>
            )}
            {t === 1 && (
              <button
                type="button"
                class="tab add"
                onClick={() =>
                  studio.confirm("Remove the second ticker?", ["Its decks come off the bar; the decks themselves stay."], "Remove", () => studio.removeTicker(1))
                }
              >
                Remove
              </button>
            )}
          </>
        }
      />
      <div class="col-scroll" data-scroll="ticker">
        <ol class="tlines">
          {[0, 1, 2].map((l) => (
            <Line key={`${t}-${l}`} t={t} l={l} />
          ))}
        </ol>
        <h3 class="off-title">Decks not on the bar</h3>
        {s.doc.decks.length === 0 ? (
          <p class="tip">No decks yet — make one in ③.</p>
        ) : off.length === 0 ? (
          <p class="tip">Every deck is on the bar.</p>
        ) : (
          <ul class="offbar">
            {off.map((d) => (
              <li key={d.id}>
                <button
                  type="button"
                  class="chip"
                  draggable
                  onClick={() => (studio.setMarket(d.mk), studio.selectDeck(d.mk, d.id))}
                  onDragStart={(e) => {
                    e.dataTransfer?.setData("text/x-tickwell-deck", d.id);
                    studio.set({ dragging: true });
                  }}
                  onDragEnd={() => studio.set({ dragging: false })}
                >
                  {MARKET_INFO[d.mk].icon} {d.nm || "Unnamed"}
                </button>
              </li>
            ))}
          </ul>
        )}
        <button type="button" class="link settings-link" onClick={() => void studio.openSettings()}>
          ⚙ Ticker settings
        </button>
      </div>
    </section>
  );
}
