// The studio's settings panel, opened by the gear and by "Connect" /
// "Change": one section at a time, each option with a line saying why.
// Choices that are the back end's settings are mirrored both ways; the
// others live in the studio document or in the page.
import type { JSX } from "preact";
import { useLayoutEffect, useReducer, useRef } from "preact/hooks";
import { AUTOSTART_CHOICES, KEEP_CHOICES, SEND_CHOICES } from "../settings_mirror";
import type { MirroredKey } from "../settings_mirror";
import { useStudio } from "./context";
import { opts, Select } from "./controls";
import { GUIDE_MODES, useGuideMode } from "./Guide";
import { trapTab } from "./Overlays";
import { AlertsSection } from "./PanelAlerts";
import { ConnectionsSection } from "./PanelConnections";


// One setting as a row of radio buttons. Every pick draws the row again, so
// the ticked button is the one the value says even when a pick changes
// nothing (the store build's switch only opens the system's settings).
export function ChoiceRow(props: {
  label: string;
  name: string;
  value: string;
  choices: readonly { value: string; label: string }[];
  onPick(value: string): void;
  why?: string;
}) {
  const [, redraw] = useReducer((n: number, _: void) => n + 1, 0);
  return (
    <div class="block">
      <fieldset class="radio-row">
        <legend>{props.label}</legend>
        {props.choices.map((c) => (
          <label key={c.value}>
            <input
              type="radio"
              name={props.name}
              checked={props.value === c.value}
              onChange={() => {
                props.onPick(c.value);
                redraw();
              }}
            />
            {c.label}
          </label>
        ))}
      </fieldset>
      {props.why && <p class="why">{props.why}</p>}
    </div>
  );
}

function SettingRow(props: { label: string; k: MirroredKey; choices: readonly { value: string; label: string }[]; why?: string }) {
  const { studio, s } = useStudio();
  return <ChoiceRow label={props.label} name={props.k} value={s.settings[props.k]} choices={props.choices} onPick={(v) => void studio.setSetting(props.k, v)} why={props.why} />;
}

export const KEEP_LABEL = "Keep history";

// The key store's name as a line of its own ("your desktop's keyring" → "Your desktop's keyring").
const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

function FilesSection() {
  const { studio, s } = useStudio();
  const words = s.app.words;
  return (
    <>
      <div class="block">
        <h3>Data folder</h3>
        {words.dataFolder && <p class="path">{words.dataFolder}</p>}
        <p class="why">Settings, your studio and the record of alerts and deck changes, as plain files you can copy or back up.</p>
        <button type="button" class="small" onClick={() => void studio.openDataFolder()}>
          Open folder
        </button>
      </div>
      <div class="block">
        <h3>Exported decks</h3>
        <p class="path">Wherever you save them</p>
        <p class="why">A .deck file holds one deck and what it needs to run — never a key or a channel token, and your holdings only when you include them.</p>
      </div>
      <div class="block">
        <h3>API keys</h3>
        <p class="path">{capital(words.keyStore)}</p>
        <p class="why">{`Your broker's key and the channels' tokens and addresses are kept in ${words.keyStore}, never in the data folder.`}</p>
      </div>
    </>
  );
}

function DecksSection() {
  return (
    <div class="block">
      <p class="why">Rule and sector-leader components are checked again every minute, so their symbols follow the market.</p>
      <p class="why">A symbol with an alert stays on its line while the alert is set, even when a rule would drop it.</p>
      <p class="why">Showing one coin from two exchanges is set per deck (“Merge” or “Show both”).</p>
    </div>
  );
}

function DisplaySection() {
  const [mode, setMode] = useGuideMode();
  return (
    <div class="block">
      <Select label="Guide line" value={mode} options={opts(GUIDE_MODES)} onChange={setMode} />
      <p class="why">The small scrolling line in the header: a tutorial, tips, quotations, or nothing.</p>
    </div>
  );
}

function PrivacySection() {
  const { studio, s } = useStudio();
  return (
    <>
      <SettingRow label={KEEP_LABEL} k="keep" choices={KEEP_CHOICES} why="How long the Report keeps its records of alerts and deck changes." />
      <SettingRow label="Error reports" k="errors" choices={SEND_CHOICES} why="What broke and where in the app's code, and the app version. No symbols, no keys." />
      <SettingRow
        label="Usage statistics"
        k="usage"
        choices={SEND_CHOICES}
        why="Once a day, under a random id: the version, how long the app was on, how many decks and lines, which features and which kinds of connection. Never symbols, deck contents or which exchange."
      />
      <p class="why">{`Both are on by default and sent only once you have seen this choice. Your keys and channel tokens stay in ${s.app.words.keyStore}.`}</p>
      <button type="button" class="small" onClick={() => void studio.openDataFolder()}>
        Open data folder
      </button>
    </>
  );
}

function AppSection() {
  const { studio, s } = useStudio();
  const store = s.app.isStore;
  const openSystem = () => void studio.op("OpenStartupSettings").catch(() => undefined);
  return (
    <>
      {store ? (
        <div class="block">
          <ChoiceRow
            label="Start with Windows"
            name="autostart"
            value={s.app.storeStartup === "on" ? "on" : "off"}
            choices={AUTOSTART_CHOICES}
            onPick={openSystem}
            why="Tickwell starts with Windows through a start-up task that only Windows Settings can switch."
          />
          <button type="button" class="small" onClick={openSystem}>
            Change in Windows Settings
          </button>
        </div>
      ) : (
        <SettingRow label={s.app.words.startup} k="autostart" choices={AUTOSTART_CHOICES} why="Start Tickwell when you sign in." />
      )}
      <div class="block">
        <h3>New versions</h3>
        <p class="why">{store ? "From the Microsoft Store, automatically." : "From our download page."}</p>
      </div>
      <div class="block">
        <h3>Version</h3>
        <p class="version">{s.app.version || "—"}</p>
      </div>
    </>
  );
}

// The sections, in the order the panel lists them.
const SECTION_VIEWS: Readonly<Record<string, () => JSX.Element>> = {
  Connections: ConnectionsSection,
  Files: FilesSection,
  "Decks & rules": DecksSection,
  Alerts: AlertsSection,
  Display: DisplaySection,
  "Data & privacy": PrivacySection,
  App: AppSection,
};
export const SECTIONS = Object.keys(SECTION_VIEWS);

export function SettingsPanel() {
  const { studio, s } = useStudio();
  const box = useRef<HTMLDivElement>(null);
  const section = s.panel && SECTION_VIEWS[s.panel] ? s.panel : "Connections";
  const View = SECTION_VIEWS[section];
  useLayoutEffect(() => box.current?.querySelector<HTMLElement>(".panel-close")?.focus(), []);
  return (
    <div class="backdrop" onMouseDown={(e) => e.target === e.currentTarget && studio.set({ panel: null })}>
      <div class="panel" role="dialog" aria-modal="true" aria-labelledby="panel-title" ref={box} onKeyDown={(e) => trapTab(e, box.current)}>
        <header>
          <div>
            <h2 id="panel-title">Settings</h2>
            <p class="dim">Every option has a default and a line saying why.</p>
          </div>
          <button type="button" class="panel-close" onClick={() => studio.set({ panel: null })}>
            Close
          </button>
        </header>
        <div class="panel-body">
          <nav aria-label="Sections">
            {SECTIONS.map((n) => (
              <button key={n} type="button" aria-current={n === section ? "true" : undefined} class={n === section ? "on" : ""} onClick={() => studio.set({ panel: n })}>
                {n}
              </button>
            ))}
          </nav>
          <div class="panel-section" aria-label={section} role="region" data-scroll="panel">
            <View />
          </div>
        </div>
      </div>
    </div>
  );
}
