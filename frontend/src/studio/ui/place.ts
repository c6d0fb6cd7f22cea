// The studio's place, kept while the program runs: the view, the deck's tab,
// the ticker tab, the open panel section and the scroll positions. The
// market tab and the selected components and decks are in the document.
import { useEffect } from "preact/hooks";
import { PlaceKeeper, recallPlace, restoreScrolls, scrollsOf, type Place } from "../../page_memory";
import type { Studio, UiState } from "../store";
import { SECTIONS } from "./Panel";

export const STUDIO_PAGE = "studio";

export function placeOf(s: UiState, root: ParentNode): Place {
  return { view: s.view, deckTab: s.deckTab, ticker: s.ticker, panel: s.panel, scroll: scrollsOf(root) };
}

// The parts of a kept place that still fit the studio as it is now.
export function placePatch(place: Place, s: UiState): Partial<UiState> {
  const patch: Partial<UiState> = {};
  if (place.view === "work" || place.view === "report") patch.view = place.view;
  if (place.deckTab === "syms" || place.deckTab === "alerts") patch.deckTab = place.deckTab;
  const t = place.ticker;
  if (typeof t === "number" && Number.isInteger(t) && t >= 0 && t < s.doc.tickers.length) patch.ticker = t;
  if (place.panel === null || (typeof place.panel === "string" && SECTIONS.includes(place.panel))) patch.panel = place.panel;
  return patch;
}

const nextFrame = () => new Promise<void>((res) => requestAnimationFrame(() => res()));

// Reads the kept place once the studio is open and keeps it up to date.
export function useStudioPlace(studio: Studio): void {
  useEffect(() => {
    const keeper = new PlaceKeeper((name, ...args) => studio.op(name, ...args), STUDIO_PAGE, () => placeOf(studio.state, document));
    let begun = false;
    let restored = false;
    let stopped = false;
    const begin = async () => {
      // The first live data arrives before the page counts as started;
      // positions set before it would move with it.
      for (let i = 0; i < 600 && !stopped && document.body.dataset.state === "loading"; i++) await nextFrame();
      const place = await recallPlace((name, ...args) => studio.op(name, ...args), STUDIO_PAGE);
      if (stopped) return;
      if (place) {
        studio.set(placePatch(place, studio.state));
        // The lists fill over a few frames (and with the first market rows):
        // try until every position could be set, for a second at most.
        for (let i = 0; i < 60 && !stopped; i++) {
          await nextFrame();
          if (restoreScrolls(document, place.scroll)) break;
        }
      }
      restored = true;
    };
    const changed = () => {
      if (!begun && studio.state.phase === "ready") {
        begun = true;
        void begin();
      }
      if (restored) keeper.keep();
    };
    const off = studio.subscribe(changed);
    changed();
    const scrolled = (e: Event) => restored && (e.target as HTMLElement | null)?.dataset?.scroll && keeper.keep();
    document.addEventListener("scroll", scrolled, true);
    const offHide = keeper.flushOnHide();
    return () => {
      stopped = true;
      off();
      offHide();
      document.removeEventListener("scroll", scrolled, true);
    };
  }, [studio]);
}
