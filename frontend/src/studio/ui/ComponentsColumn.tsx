// Column ①: the market's connection line and its components, grouped by
// kind. Components are selected here, dragged onto the deck column, and
// reached by a context menu (right click, Shift+F10 or the menu key).
import { memo } from "./memo";
import { MAX_EXCHANGES } from "../catalogue";
import type { Comp } from "../doc";
import { plural } from "../format";
import { cryptoEx, cryptoSet, decksUsing, effective } from "../rules";
import type { Studio, UiState } from "../store";
import { isRanked, kindInfo, KINDS_OF, MARKET_INFO, RANKS, type Mk } from "../vocab";
import { useStudio } from "./context";
import { isMenuKey, menuPosition } from "./controls";

export function scopeSummary(c: Comp): string {
  const rank = (mk: "EQ" | "CR") => RANKS[mk].find((r) => r.id === c.by)?.label ?? c.by ?? "";
  const top = c.n !== undefined && c.n !== "" ? ` · top ${c.n}` : " · all";
  if (c.mk === "CR") {
    const where = `${cryptoEx(c)}/${cryptoSet(c)}`;
    const cat = c.cat && c.cat !== "All" ? ` · ${c.cat}` : "";
    return isRanked(c.k) ? `${where}${cat} · ${rank("CR")}${top}` : where;
  }
  if (c.mk === "EQ") {
    if (c.k === "hold") return "Your holdings";
    const place = c.cty && c.cty !== "All" ? c.cty : c.reg && c.reg !== "All" ? c.reg : "Everywhere";
    const sector = c.ind && c.ind !== "All" ? c.ind : c.sec && c.sec !== "All" ? c.sec : "";
    const base = [place, sector].filter(Boolean).join(" · ");
    return isRanked(c.k) ? `${base} · ${rank("EQ")}${top}` : base;
  }
  if (c.mk === "IX") return c.k === "ix_mine" ? "Your codes" : c.cty && c.cty !== "All" ? c.cty : c.reg && c.reg !== "All" ? c.reg : "All regions";
  const kw = c.kw ? ` · “${c.kw}”` : "";
  return c.k === "nw_mine" ? `Your feeds${kw}` : `${c.lang ?? "Any"} · ${c.cty ?? "All"}${kw}`;
}

function ConnectionLine({ mk }: { mk: Mk }) {
  const { studio, s } = useStudio();
  const open = () => studio.set({ panel: "Connections" });
  const broker = s.brokers[0];
  let text: string;
  let action: string | null = null;
  if (mk === "EQ") {
    text = broker ? `${broker.name} connected · your own key` : "No broker connected — stock lists stay empty";
    action = broker ? "Change" : "Connect";
  } else if (mk === "CR") {
    text = `${s.doc.conn.cr.length} of ${MAX_EXCHANGES} exchanges · public feeds, no key`;
    action = "Change";
  } else if (mk === "IX") {
    text = broker ? `Through ${broker.name}` : "Needs your broker connection";
    action = broker ? "Change" : "Connect";
  } else text = "Public RSS — only sources we may show";
  return (
    <div class="conn-line">
      <span>{text}</span>
      {action && (
        <button type="button" class="link" onClick={open}>
          {action}
        </button>
      )}
    </div>
  );
}

export function compMenu(studio: Studio, s: UiState, c: Comp, e: MouseEvent | KeyboardEvent): void {
  e.preventDefault();
  const deckId = s.doc.deck[c.mk];
  const deck = s.doc.decks.find((d) => d.id === deckId);
  const items = [
    { label: "Rename", run: () => (studio.selectComp(c.mk, c.id), studio.set({ menu: null, focus: `name-${c.id}` })) },
    { label: "Duplicate", run: () => studio.duplicateComp(c.id) },
    deck
      ? deck.comps.includes(c.id)
        ? { label: `Remove from “${deck.nm}”`, run: () => studio.setCompInDeck(deck.id, c.id, false) }
        : { label: `Add to “${deck.nm}”`, run: () => studio.setCompInDeck(deck.id, c.id, true) }
      : { label: "Add to the selected deck", title: "Make or choose a deck first" },
    { label: "Delete", run: () => askDeleteComp(studio, s, c) },
  ];
  studio.openMenu({ ...menuPosition(e), title: c.nm, items });
}

export function askDeleteComp(studio: Studio, s: UiState, c: Comp): void {
  const using = decksUsing(s.doc, c.id);
  studio.confirm(
    `Delete the component “${c.nm}”?`,
    [
      using.length
        ? `It is taken out of ${using.length === 1 ? "the deck that uses" : `the ${using.length} decks that use`} it: ${using.map((d) => d.nm).join(", ")}.`
        : "No deck uses it.",
      "This cannot be undone.",
    ],
    "Delete component",
    () => studio.deleteComp(c.id),
  );
}

// One component's card. It takes what it shows as props and is memoised, so
// a live refresh that leaves its figures alone does not render it again;
// its handlers read the studio's state when they run.
const CompItem = memo(function CompItem({ studio, c, selected, using, count }: { studio: Studio; c: Comp; selected: boolean; using: number; count: number }) {
  const menu = (e: MouseEvent | KeyboardEvent) => compMenu(studio, studio.state, c, e);
  return (
    <li
      class={selected ? "comp on" : "comp"}
      draggable
      onDragStart={(e) => {
        e.dataTransfer?.setData("text/x-tickwell-comp", c.id);
        studio.set({ dragging: true });
      }}
      onDragEnd={() => studio.set({ dragging: false })}
      onContextMenu={menu}
    >
      <button
        type="button"
        class="comp-main"
        aria-pressed={selected}
        data-comp={c.id}
        onClick={() => studio.selectComp(c.mk, c.id)}
        onKeyDown={(e) => isMenuKey(e) && menu(e)}
      >
        <span class="comp-name">{c.nm || "Unnamed"}</span>
        <span class="comp-scope">{scopeSummary(c)}</span>
        <span class="comp-meta">
          <span>{using ? plural(using, "deck", "decks") : "in no deck"}</span>
          <span class="count">{plural(count, MARKET_INFO[c.mk].unit.replace(/s$/, ""), MARKET_INFO[c.mk].unit)}</span>
        </span>
      </button>
      <button type="button" class="icon del" aria-label={`Delete ${c.nm}`} title="Delete" onClick={() => askDeleteComp(studio, studio.state, c)}>
        ✕
      </button>
    </li>
  );
});

export function ComponentsColumn() {
  const { studio, s } = useStudio();
  const mk = s.doc.mk;
  const comps = s.doc.comps.filter((c) => c.mk === mk);
  return (
    <section class="col col1" aria-labelledby="col1-title">
      <h2 id="col1-title" class="col-title">
        <span class="step">①</span> Components
      </h2>
      <ConnectionLine mk={mk} />
      <div class="col-scroll" data-scroll="comps">
        {KINDS_OF[mk].map((k) => {
          const info = kindInfo(k);
          const mine = comps.filter((c) => c.k === k);
          return (
            <div class="kind" key={k}>
              <div class="kind-head">
                <span class="letter" aria-hidden="true">
                  {info.letter}
                </span>
                <h3>{info.name}</h3>
                <button type="button" class="icon add" aria-label={`New ${info.name.toLowerCase()} component`} title="New component" onClick={() => studio.addComp(mk, k)}>
                  +
                </button>
              </div>
              {mine.length === 0 ? (
                <p class="tip">{info.tip}</p>
              ) : (
                <ul class="comp-list">
                  {mine.map((c) => (
                    <CompItem
                      key={c.id}
                      studio={studio}
                      c={c}
                      selected={s.doc.sel[mk] === c.id}
                      using={decksUsing(s.doc, c.id).length}
                      count={effective(c, studio.ctx()).length}
                    />
                  ))}
                </ul>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
