// The guide line in the header: a small scrolling line of tutorial steps,
// tips or quotations; it pauses while the pointer is on it. On the very
// first start it waits a second, then welcomes the user for a minute.
import { useEffect, useState } from "preact/hooks";
import { useStore } from "./use_store";

export const GUIDE_MODES = ["Tutorial", "How-to", "Quotes", "Off"];
const MODE_KEY = "tickwell.studio.guide";
const SEEN_KEY = "tickwell.studio.welcomed";

const TEXTS: Record<string, string[]> = {
  Tutorial: [
    "1 · Build a component: press + next to a kind in ①.",
    "2 · Set it up in ②: its scope, ranking or list.",
    "3 · Settle the symbols: ✓ keeps one, – sets it aside.",
    "4 · Gather components into a deck in ③.",
    "5 · Put the deck on the ticker in ④ — it runs on the bar.",
  ],
  "How-to": [
    "Ctrl+K searches symbols, decks, components, alerts and publishers.",
    "Right-click a component or a deck (or press Shift+F10) for its menu.",
    "Drag a component onto a deck, and a deck onto a ticker line.",
    "One component can sit in many decks; a deck runs on one line.",
    "A ranking refills itself as the market moves.",
    "“Show both” keeps one coin from two exchanges side by side.",
    "New alerts start switched off — turn them on when they look right.",
    "Double-click a column divider to reset its width.",
    "Escape closes menus, dialogs, the search and the settings.",
  ],
  Quotes: [
    "“Know what you own, and know why you own it.” — Peter Lynch",
    "“In the short run, the market is a voting machine but in the long run, it is a weighing machine.” — Benjamin Graham",
    "“The four most dangerous words in investing are: this time it's different.” — John Templeton",
  ],
};
const WELCOME = "Welcome to the deck studio — build components, gather them into decks, and put decks on your ticker.";

function storedMode(): string {
  try {
    const v = localStorage.getItem(MODE_KEY);
    return v && GUIDE_MODES.includes(v) ? v : "Tutorial";
  } catch {
    return "Tutorial";
  }
}

// The mode, shared by the guide line and the settings panel's choice of it.
const guideMode = {
  mode: null as string | null,
  listeners: new Set<() => void>(),
  snapshot(): string {
    return (this.mode ??= storedMode());
  },
  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  },
  set(m: string): void {
    try {
      localStorage.setItem(MODE_KEY, m);
    } catch {
      /* storage may be off; the choice lasts for this page */
    }
    this.mode = m;
    for (const fn of [...this.listeners]) fn();
  },
};

export function useGuideMode(): [string, (m: string) => void] {
  return [useStore(guideMode), (m) => guideMode.set(m)];
}

export function Guide() {
  const [mode] = useGuideMode();
  const [welcome, setWelcome] = useState<"no" | "wait" | "show">(() => {
    try {
      return localStorage.getItem(SEEN_KEY) ? "no" : "wait";
    } catch {
      return "no";
    }
  });
  useEffect(() => {
    if (welcome === "no") return;
    const t = setTimeout(() => {
      if (welcome === "wait") {
        setWelcome("show");
        try {
          localStorage.setItem(SEEN_KEY, "1");
        } catch {
          /* ignore */
        }
      } else setWelcome("no");
    }, welcome === "wait" ? 1000 : 60000);
    return () => clearTimeout(t);
  }, [welcome]);
  if (mode === "Off") return <div class="guide" aria-hidden="true" />;
  const items = welcome === "show" ? [WELCOME] : welcome === "wait" ? [] : TEXTS[mode];
  const text = items.join("   ·   ");
  return (
    <div class="guide" role="marquee" aria-label={`Guide: ${mode}`}>
      <span class="guide-run" style={{ animationDuration: `${Math.max(20, text.length / 6)}s` }}>
        {text || null}
      </span>
    </div>
  );
}
