// The search box (Ctrl+K): typing filters, arrows move through the hits,
// Enter opens one, Escape closes.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { search, SEARCH_CATEGORIES, type Hit, type SearchCategory } from "../search";
import type { Studio } from "../store";
import { useStudio } from "./context";
import { opts, Select } from "./controls";
import { trapTab } from "./Overlays";

export function openHit(studio: Studio, h: Hit): void {
  studio.setMarket(h.mk);
  if (h.comp) studio.selectComp(h.mk, h.comp);
  if (h.deck) {
    studio.selectDeck(h.mk, h.deck);
    studio.set({ deckTab: h.kind === "alert" ? "alerts" : "syms" });
  }
  studio.set({ searchOpen: false, highlight: h.sym ?? null });
}

export function SearchBox() {
  const { studio, s } = useStudio();
  const [text, setText] = useState("");
  const [cat, setCat] = useState<SearchCategory>("All");
  const [active, setActive] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const ctx = studio.ctx();
  const hits = useMemo(() => search(text, cat, s.doc, ctx), [text, cat, s.doc, ctx]);
  useLayoutEffect(() => input.current?.focus(), []);
  useEffect(() => setActive(0), [text, cat]);
  const onKey = (e: KeyboardEvent) => {
    trapTab(e, box.current);
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (hits.length) setActive((a) => (a + (e.key === "ArrowDown" ? 1 : hits.length - 1)) % hits.length);
    } else if (e.key === "Enter" && hits[active] && (e.target as HTMLElement).tagName !== "BUTTON") {
      e.preventDefault();
      openHit(studio, hits[active]);
    }
  };
  let group = "";
  return (
    <div class="backdrop" onMouseDown={(e) => e.target === e.currentTarget && studio.set({ searchOpen: false })}>
      <div class="search" role="dialog" aria-modal="true" aria-label="Search" ref={box} onKeyDown={onKey}>
        <div class="search-row">
          <label class="field grow">
            <span class="sr-only">Search</span>
            <input
              ref={input}
              type="search"
              value={text}
              placeholder="Search symbols, decks, components, alerts, publishers"
              role="combobox"
              list={undefined}
              aria-expanded={hits.length > 0}
              aria-controls="search-hits"
              aria-activedescendant={hits[active] ? `hit-${active}` : undefined}
              onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
            />
          </label>
          <Select label="In" hideLabel value={cat} options={opts(SEARCH_CATEGORIES)} onChange={(v) => setCat(v as SearchCategory)} />
        </div>
        <ul id="search-hits" class="hits" role="listbox" aria-label="Results">
          {text.trim() && hits.length === 0 && <li class="tip">Nothing found.</li>}
          {hits.map((h, i) => {
            const head = h.group !== group ? ((group = h.group), <li class="hit-group" role="presentation" key={`g-${h.group}`}>{h.group}</li>) : null;
            return [
              head,
              <li
                key={`${h.kind}-${h.mk}-${h.label}-${i}`}
                id={`hit-${i}`}
                role="option"
                aria-selected={i === active}
                class={i === active ? "hit on" : "hit"}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => openHit(studio, h)}
              >
                <span class="hit-label">{h.label}</span>
                <span class="dim">{h.detail}</span>
              </li>,
            ];
          })}
        </ul>
      </div>
    </div>
  );
}
