// The studio's settings panel, opened by the gear and by "Connect" /
// "Change". This version carries what deck building needs — the crypto
// exchanges, the grade of new alerts and the guide line; the other sections
// say that they come later.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { EXCHANGE_REGIONS, LIVE_EXCHANGES, MAX_EXCHANGES } from "../catalogue";
import { GRADES } from "../vocab";
import { useStudio } from "./context";
import { opts, Select, TextField } from "./controls";
import { GUIDE_MODES, useGuideMode } from "./Guide";
import { trapTab } from "./Overlays";

export const SECTIONS = ["Connections", "Files", "Decks & rules", "Alerts", "Display", "Data & privacy", "App"];

function ExchangePicker() {
  const { studio, s } = useStudio();
  const [region, setRegion] = useState("All");
  const [q, setQ] = useState("");
  const chosen = s.doc.conn.cr;
  const needle = q.trim().toLowerCase();
  const shown = LIVE_EXCHANGES.filter(
    (e) =>
      chosen.includes(e.name) ||
      ((region === "All" || e.region === region) && (!needle || e.name.toLowerCase().includes(needle) || e.sets.some((c) => c.toLowerCase() === needle))),
  );
  const full = chosen.length >= MAX_EXCHANGES;
  return (
    <div class="block">
      <h3>Crypto · price feeds</h3>
      <p class="why">
        Public feeds, no key. Choose up to {MAX_EXCHANGES} exchanges; rankings and rules work on the chosen ones.
      </p>
      <div class="form-grid">
        <Select label="Region" value={region} options={opts(EXCHANGE_REGIONS)} onChange={setRegion} />
        <TextField label="Find" value={q} placeholder="Find an exchange or a currency — Upbit, EUR…" onInput={setQ} />
      </div>
      <ul class="checklist exchanges">
        {shown.map((e) => {
          const on = chosen.includes(e.name);
          return (
            <li key={e.name}>
              <label class={!on && full ? "off" : ""}>
                <input type="checkbox" checked={on} disabled={!on && full} onChange={() => studio.toggleExchange(e.name)} />
                <span>{e.name}</span>
                <span class="dim">{e.sets.join(" ")}</span>
              </label>
            </li>
          );
        })}
        {shown.length === 0 && <li class="tip">No exchange in this version matches.</li>}
      </ul>
      <p class="dim" role="status">
        {chosen.length} of {MAX_EXCHANGES} chosen
      </p>
    </div>
  );
}

function Section({ name }: { name: string }) {
  const { studio, s } = useStudio();
  const [mode, setMode] = useGuideMode();
  if (name === "Connections")
    return (
      <>
        <div class="block">
          <h3>Stocks · brokers</h3>
          <p class="why">
            {s.brokers.length ? `${s.brokers[0].name} connected · key on this computer` : "No broker connected."} Connecting a broker comes with the
            next version of this panel.
          </p>
        </div>
        <ExchangePicker />
        <div class="block">
          <h3>News</h3>
          <p class="why">Public sources, no key.</p>
        </div>
        <div class="block">
          <h3>Indexes</h3>
          <p class="why">Available through the connected broker.</p>
        </div>
      </>
    );
  if (name === "Decks & rules")
    return (
      <div class="block">
        <p class="why">Rule and sector-leader components are checked again every minute.</p>
        <p class="why">A symbol with an alert stays on its line while the alert is set.</p>
        <p class="why">Showing one coin from two exchanges is set per deck (“Merge” or “Show both”).</p>
      </div>
    );
  if (name === "Alerts")
    return (
      <div class="block">
        <Select
          label="New alerts start at"
          value={String(s.newGrade)}
          options={GRADES.map(([g, l]) => ({ value: String(g), label: l.replace("Grade ", "").replace(" · ", " · ") }))}
          onChange={(v) => studio.set({ newGrade: Number(v) })}
        />
        <p class="why">The grade given to alerts you add in the studio. Channels and quiet hours come with the next version of this panel.</p>
      </div>
    );
  if (name === "Display")
    return (
      <div class="block">
        <Select label="Guide line" value={mode} options={opts(GUIDE_MODES)} onChange={setMode} />
        <p class="why">The small scrolling line in the header: a tutorial, tips, quotations, or nothing.</p>
      </div>
    );
  return (
    <div class="block">
      <p class="why">This section comes in a later version.</p>
    </div>
  );
}

export function SettingsPanel() {
  const { studio, s } = useStudio();
  const box = useRef<HTMLDivElement>(null);
  const section = s.panel ?? "Connections";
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
          <div class="panel-section">
            <Section name={section} />
          </div>
        </div>
      </div>
    </div>
  );
}
