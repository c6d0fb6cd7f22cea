// The General tab: where the bar sits and how it behaves, then data and
// privacy, and the footer with the version.
import { Row, Segmented } from "./controls";
import {
  AUTO_HIDE,
  ERRORS,
  FULL_HIDE,
  HANDLE,
  KEEP,
  MOUSE,
  POSITION,
  SPACE,
  SPAN,
  type SegmentRow,
  USAGE,
  autostartRow,
  monitorChoices,
  selected,
  startupRow,
} from "./model";
import type { PageApi } from "./page_api";
import { Sketch, type SketchKind } from "./sketches";
import { Welcome } from "./welcome";

const ON_OFF = [
  { value: "on", label: "On" },
  { value: "off", label: "Off" },
];

export function GeneralTab({ api }: { api: PageApi }) {
  const s = api.state.settings;
  const seg = (row: SegmentRow, note: string, sketch?: SketchKind) => {
    const value = selected(row, s[row.key]);
    return (
      <Row title={row.title} note={note} name={row.key} sketch={sketch && <Sketch kind={sketch} value={value} />}>
        {(id) => <Segmented labelledBy={id} choices={row.choices} value={value} onPick={(v) => void api.set(0, row.key, v)} />}
      </Row>
    );
  };
  const { shortcut, hideKey } = api.state;
  const startup = startupRow(s, api.state.isStore, api.state.storeStartup);
  const monitor = String(typeof s.monitor === "number" ? s.monitor : 0);
  const words = api.state.words;
  const autostart = autostartRow(words);

  return (
    <section class="tab" aria-labelledby="tab-title">
      <h1 id="tab-title">General</h1>
      {s.reportsAsked !== true && <Welcome api={api} />}
      {seg(POSITION, "The screen edge the bar keeps to, or the height you dragged it to.", "position")}
      {seg(SPACE, "Reserve its strip so windows make room for it, or lie over them.", "space")}
      {seg(HANDLE, "The end of the bar with the settings, studio and drag handle.", "handle")}
      {seg(
        MOUSE,
        shortcut
          ? `Pass through lets clicks reach the window under the bar; Take lets you stop, scroll and open symbols. ${shortcut} switches between them.`
          : "Pass through lets clicks reach the window under the bar; Take lets you stop, scroll and open symbols. No shortcut could be had for switching on this computer.",
        "mouse",
      )}
      <Row title="Monitor" note="The monitor the bar sits on." name="monitor" sketch={<Sketch kind="monitor" value={monitor} />}>
        {(id) => (
          <Segmented
            labelledBy={id}
            choices={monitorChoices(api.state.monitors)}
            value={monitor}
            onPick={(v) => void api.set(0, "monitor", v)}
          />
        )}
      </Row>
      {seg(SPAN, "Run one line across all your monitors, left to right.", "span")}
      <Row title="A bar on every monitor" note="A separate bar on each screen. Comes in a later version." dim name="every">
        {(id) => <Segmented labelledBy={id} choices={ON_OFF} value="" disabled />}
      </Row>
      {seg(FULL_HIDE, "Step aside while a film, game or presentation fills the screen.", "fullHide")}
      {seg(AUTO_HIDE, "Keep the bar out of sight until the mouse touches its screen edge.", "autoHide")}
      <Row
        title="Hide at once"
        name="hide"
        note={
          hideKey
            ? `${hideKey} hides or shows the whole bar at once, for example while you share your screen.`
            : "No shortcut could be had for hiding the bar on this computer; the tray menu hides it."
        }
      />
      <Row
        title={autostart.title}
        name="autostart"
        note={
          startup.opensSystem
            ? "Tickwell starts with Windows through a start-up task that only Windows Settings can switch."
            : "Start Tickwell when you sign in."
        }
      >
        {(id) => (
          <div class="inline">
            <Segmented
              labelledBy={id}
              choices={autostart.choices}
              value={startup.value}
              onPick={(v) => (startup.opensSystem ? api.run("OpenStartupSettings") : void api.set(0, "autostart", v))}
            />
            {startup.opensSystem && (
              <button type="button" class="plain" onClick={() => api.run("OpenStartupSettings")}>
                Change in Windows Settings
              </button>
            )}
          </div>
        )}
      </Row>

      <h2>Data &amp; privacy</h2>
      {seg(KEEP, "How long the Report keeps its records of alerts and deck changes.")}
      {seg(ERRORS, "When something breaks, send what broke and where — never symbols, keys or deck contents.")}
      {seg(
        USAGE,
        "Once a day: which features are on, how long Tickwell ran, how many decks and lines you use. It never holds symbols, deck contents, alert conditions, or which broker or exchange.",
      )}
      <Row
        title="What else leaves this computer"
        name="leaves"
        note="With e-mail alerts on, an alert's text goes to our service to be mailed to you; when you ask for a new exchange, its name goes there. Prices come straight from the exchange or broker, and your keys never leave this computer."
      />
      <Row
        title="Your files"
        name="files"
        note={`Settings, decks and records are plain files in one folder. Your keys and channel tokens are in ${words.keyStore}, not in it.`}
      >
        {() => (
          <button type="button" class="plain" onClick={() => api.run("OpenDataFolder")}>
            Open the folder
          </button>
        )}
      </Row>
      <footer class="footer">
        <span>Tickwell</span>
        {api.state.version && <span class="version">{api.state.version}</span>}
      </footer>
    </section>
  );
}
