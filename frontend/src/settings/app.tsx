// The settings page: header, tab column and the content of the selected
// tab. It loads the back end's answers once, then redraws whole from every
// settings record it gets back (from Set and its kin, and from the
// "settings" event) and from every "layout" event.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { type LineInfo, type Quote, type Settings, listOf } from "../style/records";
import { type StopSound, playSound } from "../style/sound";
import { AlertsTab } from "./alerts";
import { pageFontUses } from "./fonts";
import { GeneralTab } from "./general";
import { LineTab } from "./line_tab";
import { LinksTab } from "./links";
import { platformWordsOf } from "../style/platform_words";
import { type LinkTargets, lineLabel, linkTargetsOf, refusal, tabSubtitle, tryVolume } from "./model";
import type { PageApi, PageState } from "./page_api";
import { PlaceKeeper, recallPlace } from "../page_memory";

export interface SettingsBridge {
  call<T = unknown>(name: string, ...args: unknown[]): Promise<T>;
  on(event: string, fn: (data: unknown) => void): () => void;
}

type Tab = "general" | "alerts" | "links" | number;

const SETTINGS_PAGE = "settings";
const isTab = (v: unknown): v is Tab => v === "general" || v === "alerts" || v === "links" || (typeof v === "number" && Number.isInteger(v) && v >= 1 && v <= 6);

function isRecord(value: unknown): value is Settings {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// A call's answer, or the fallback when it failed.
async function answer<T>(p: Promise<T>, fallback: T, check: (v: unknown) => boolean = () => true): Promise<T> {
  try {
    const v = await p;
    return check(v) ? v : fallback;
  } catch {
    return fallback;
  }
}

const isText = (v: unknown) => typeof v === "string";

export function App({ bridge }: { bridge: SettingsBridge }) {
  const [state, setState] = useState<PageState | null>(null);
  const [failed, setFailed] = useState("");
  const [tab, setTab] = useState<Tab>("general");
  const [popup, setPopup] = useState("");
  const [status, setStatus] = useState<{ text: string; error: boolean; action?: { label: string; run: () => void } } | null>(null);
  const content = useRef<HTMLDivElement>(null);
  const sound = useRef<StopSound | null>(null);
  const stateRef = useRef<PageState | null>(null);
  stateRef.current = state;
  const tabRef = useRef<Tab>(tab);
  tabRef.current = tab;
  // Where the user was: the tab and its scroll position come back when the
  // page loads again after the window let it go.
  const keeper = useRef<PlaceKeeper | null>(null);
  const scrollBack = useRef(0);

  const patch = useCallback((p: Partial<PageState>) => setState((s) => (s ? { ...s, ...p } : s)), []);

  // ---- load ----
  useEffect(() => {
    // An event that comes while the page is still loading is newer than the
    // answers that came before it, and older than those that come after it:
    // it is kept until the answer to its own call supersedes it.
    const heard: { settings?: Settings; layout?: LineInfo[] } = {};
    const offSettings = bridge.on("settings", (data) => {
      if (!isRecord(data)) return;
      heard.settings = data;
      patch({ settings: data });
    });
    const offLayout = bridge.on("layout", (data) => {
      heard.layout = listOf<LineInfo>(data);
      patch({ layout: heard.layout });
    });
    const superseding = <T,>(key: keyof typeof heard, p: Promise<T>): Promise<T> =>
      p.finally(() => void delete heard[key]);
    let targetsError = "";
    const targetsCall = bridge.call("LinkTargets").then(linkTargetsOf, (e: unknown) => {
      targetsError = String(e);
      return {} as LinkTargets;
    });
    void (async () => {
      const [shortcut, hideKey, monitors, version, layout, targets, isStore, words] = await Promise.all([
        answer(bridge.call<string>("Shortcut"), "Ctrl+Alt+T", isText),
        answer(bridge.call<string>("HideKey"), "Ctrl+Alt+B", isText),
        answer(bridge.call<string[]>("Monitors"), [] as string[], Array.isArray),
        answer(bridge.call<string>("AppVersion"), "", isText),
        answer(superseding("layout", bridge.call<LineInfo[]>("Layout")), [] as LineInfo[], Array.isArray),
        targetsCall,
        answer(bridge.call<boolean>("IsStore"), false, (v) => typeof v === "boolean"),
        answer(bridge.call<unknown>("PlatformWords"), null).then(platformWordsOf),
      ]);
      let settings: Settings;
      try {
        const got = await superseding("settings", bridge.call("Settings"));
        if (!isRecord(got)) throw new Error("the settings could not be read");
        settings = got;
      } catch (e) {
        setFailed(String(e instanceof Error ? e.message : e));
        document.body.dataset.state = "error";
        return;
      }
      const storeStartup = isStore ? await answer(bridge.call<string>("StoreStartup"), "", isText) : "";
      const place = await recallPlace((name, ...args) => bridge.call(name, ...args), SETTINGS_PAGE);
      if (place && isTab(place.tab)) setTab(place.tab);
      if (place && typeof place.scroll === "number") scrollBack.current = place.scroll;
      setState({
        settings: heard.settings ?? settings,
        layout: heard.layout ?? listOf<LineInfo>(layout),
        targets,
        targetsError,
        monitors: monitors.filter(isText),
        shortcut,
        hideKey,
        version,
        isStore,
        storeStartup,
        fonts: [],
        words,
      });
      patch({ fonts: await pageFontUses() });
      // The scroll position once the content has its fonts (and so its
      // height); it may still take a few frames to be laid out.
      const want = scrollBack.current;
      scrollBack.current = 0;
      let frames = 0;
      const scrollTo = () => {
        const box = content.current;
        if (!box || !want) return;
        box.scrollTop = want;
        if (Math.abs(box.scrollTop - want) > 1 && ++frames < 60) requestAnimationFrame(scrollTo);
      };
      requestAnimationFrame(scrollTo);
    })();
    return () => {
      offSettings();
      offLayout();
    };
  }, []);

  // The place is kept from the first render with the settings on.
  useEffect(() => {
    if (!state || keeper.current) return;
    const k = new PlaceKeeper((name, ...args) => bridge.call(name, ...args), SETTINGS_PAGE, () => ({
      tab: tabRef.current,
      scroll: Math.round(content.current?.scrollTop ?? 0),
    }));
    keeper.current = k;
    const scrolled = () => k.keep();
    const el = content.current;
    el?.addEventListener("scroll", scrolled, { passive: true });
    const offHide = k.flushOnHide();
    return () => {
      el?.removeEventListener("scroll", scrolled);
      offHide();
    };
  }, [state !== null]);
  useEffect(() => keeper.current?.keep(), [tab]);

  // "ready" once the page has drawn what it loaded, not when it asked to.
  const loaded = state !== null;
  useLayoutEffect(() => {
    if (loaded) document.body.dataset.state = "ready";
  }, [loaded]);

  // A packaged program asks for its start-up task's state whenever the
  // window comes to the front: the user may have switched it meanwhile.
  useEffect(() => {
    const focus = async () => {
      if (!stateRef.current?.isStore) return;
      const now = await answer(bridge.call<string>("StoreStartup"), stateRef.current.storeStartup, isText);
      if (now !== stateRef.current?.storeStartup) patch({ storeStartup: now });
    };
    window.addEventListener("focus", focus);
    return () => window.removeEventListener("focus", focus);
  }, []);

  // A click anywhere outside the open colour pop-up closes it. Listening
  // starts with the render that opens it, not a frame later, so a quick
  // click outside is never missed.
  useLayoutEffect(() => {
    if (!popup) return;
    const down = (e: MouseEvent) => {
      const inside = (e.target as Element | null)?.closest?.(`[data-picker="${popup}"]`);
      if (!inside) setPopup("");
    };
    document.addEventListener("mousedown", down);
    return () => document.removeEventListener("mousedown", down);
  }, [popup]);

  // ---- calls ----
  const takeSettings = (got: unknown): boolean => {
    if (!isRecord(got)) return false;
    patch({ settings: got });
    return true;
  };

  const api: PageApi | null = state && {
    state,
    popup,
    setPopup,
    async set(line, key, value) {
      try {
        const got = await bridge.call("Set", line, key, value);
        if (!takeSettings(got)) return false;
        const kept = refusal(got as Settings, line, key, value);
        setStatus(kept ? { text: kept, error: true } : null);
        return true;
      } catch (e) {
        setStatus({ text: String(e), error: true });
        return false;
      }
    },
    async setWith(name, ...args) {
      try {
        const ok = takeSettings(await bridge.call(name, ...args));
        if (ok) setStatus(null);
        return ok;
      } catch (e) {
        setStatus({ text: String(e), error: true });
        return false;
      }
    },
    run(name, args = [], quiet = false) {
      bridge.call(name, ...args).then(
        () => setStatus(null),
        (e: unknown) => {
          if (!quiet) setStatus({ text: String(e), error: true });
        },
      );
    },
    quotes: () => answer(bridge.call<Quote[]>("Quotes"), [] as Quote[], Array.isArray),
    onQuotes: (fn) => bridge.on("quotes", (data) => fn(listOf<Quote>(data))),
    offer(text, label, run) {
      setStatus({
        text,
        error: false,
        action: {
          label,
          run: () => {
            setStatus(null);
            run();
          },
        },
      });
    },
    play(name) {
      sound.current?.();
      sound.current = playSound(name, tryVolume(state.settings), "1");
    },
  };

  const choose = (t: Tab) => {
    setTab(t);
    setPopup("");
    if (content.current) content.current.scrollTop = 0;
  };

  if (!state || !api) {
    return (
      <div class="loading" role="status">
        {failed ? `The settings could not be loaded: ${failed}` : "Loading…"}
      </div>
    );
  }

  const tabButton = (t: Tab, title: string, sub?: string) => (
    <button
      type="button"
      class={`tab-button${tab === t ? " current" : ""}`}
      aria-current={tab === t ? "page" : undefined}
      data-tab={String(t)}
      onClick={() => choose(t)}
      key={String(t)}
    >
      <span class="tab-title">{title}</span>
      {sub !== undefined && <span class="tab-sub">{sub}</span>}
    </button>
  );

  return (
    <div class="page">
      <header class="top">
        <div class="logo" aria-label="Tickwell">
          <span aria-hidden="true">TICK</span>
          <span class="accent" aria-hidden="true">
            WELL
          </span>
        </div>
        <div class="top-title">Ticker settings</div>
      </header>
      <div class="body">
        <nav class="tabs" aria-label="Settings sections" onKeyDown={moveInNav}>
          <div class="tab-group">
            <h2 class="group-title">GENERAL</h2>
            {tabButton("general", "General")}
            {tabButton("alerts", "Alerts")}
            {tabButton("links", "Links")}
          </div>
          <div class="tab-group">
            <h2 class="group-title">DISPLAY</h2>
            {[1, 2, 3].map((n) => tabButton(n, `Line ${n}`, tabSubtitle(state.layout, n)))}
          </div>
          <div class="tab-group">
            <h2 class="group-title">SECOND BAR</h2>
            {[4, 5, 6].map((n) => tabButton(n, `Line ${n - 3}`, tabSubtitle(state.layout, n)))}
          </div>
        </nav>
        <main class="content" ref={content} aria-label={typeof tab === "number" ? lineLabel(tab) : undefined}>
          {tab === "general" && <GeneralTab api={api} />}
          {tab === "alerts" && <AlertsTab api={api} />}
          {tab === "links" && <LinksTab api={api} />}
          {typeof tab === "number" && <LineTab api={api} n={tab} key={tab} />}
          <div class={`status${status ? " shown" : ""}${status?.error ? " error" : ""}`} role="status" aria-live="polite">
            {status?.text ?? ""}
            {status?.action && (
              <button type="button" class="plain status-action" onClick={status.action.run}>
                {status.action.label}
              </button>
            )}
          </div>
        </main>
      </div>
    </div>
  );
}

// Up and down arrows move between the tab buttons.
function moveInNav(e: KeyboardEvent): void {
  if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
  const nav = e.currentTarget as HTMLElement;
  const buttons = [...nav.querySelectorAll<HTMLButtonElement>("button.tab-button")];
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  if (at < 0) return;
  e.preventDefault();
  const next = buttons[(at + (e.key === "ArrowDown" ? 1 : buttons.length - 1)) % buttons.length];
  next.focus();
}
