// The Alerts tab: how alerts sound and blink, the alert colour and sound of
// each line, what each grade does, and the test buttons.
import { SOUNDS } from "../style/sound";
import { ALERT_COLOURS, REPEATS, alertColour } from "../style/vocab";
import { ColourPicker, Row, Segmented, Slider } from "./controls";
import {
  BLINK,
  GRADE_ACTIONS,
  LINES,
  MARK,
  OWN_COLOUR_START,
  alertGroups,
  colourName,
  flashOf,
  gradeActions,
  lineLabel,
  selected,
  styleOfLine,
  volumeOf,
} from "./model";
import type { PageApi } from "./page_api";
import { Sketch } from "./sketches";

const TRY = "blink,sound";

export function AlertsTab({ api }: { api: PageApi }) {
  const s = api.state.settings;
  const test = (act: string) => api.run("TestAlert", [1, act]);
  const repeat = selected({ key: "repeat", title: "", choices: REPEATS, empty: "1" }, s.repeat);
  const blink = selected(BLINK, s.blink);
  const mark = s.mark === undefined ? MARK.empty! : selected(MARK, s.mark);

  return (
    <section class="tab" aria-labelledby="tab-title">
      <h1 id="tab-title">Alerts</h1>
      <Row title="Volume" note="How loud alert sounds play. At 0 % alerts are silent." name="volume">
        {(id) => (
          <div class="inline">
            <Slider labelledBy={id} min={0} max={100} step={5} value={volumeOf(s)} unit="%" onCommit={(v) => void api.set(0, "volume", String(v))} />
            <button type="button" class="plain" onClick={() => test(TRY)}>
              Play
            </button>
          </div>
        )}
      </Row>
      <Row title="Keep sounding" note="Play the sound once, a few times, or for a while." name="repeat">
        {(id) => <Segmented labelledBy={id} choices={REPEATS} value={repeat} onPick={(v) => void api.set(0, "repeat", v)} />}
      </Row>
      <Row title="Alert sound" note="The sound of each line's alerts. Choosing one plays it." name="sound">
        {(id) => (
          <div class="per-line" role="group" aria-labelledby={id}>
            {LINES.map((n) => {
              const sound = styleOfLine(s, n).sound || "chime";
              const selectId = `sound-${n}`;
              return (
                <div class="per-line-row" key={n}>
                  <label for={selectId}>{lineLabel(n)}</label>
                  <select
                    id={selectId}
                    value={sound}
                    onChange={(e) => {
                      const v = (e.currentTarget as HTMLSelectElement).value;
                      api.play(v);
                      void api.set(n, "sound", v);
                    }}
                  >
                    {SOUNDS.map((o) => (
                      <option value={o.value} key={o.value}>
                        {o.label}
                      </option>
                    ))}
                  </select>
                  <button type="button" class="plain icon" aria-label={`Play the sound of ${lineLabel(n)}`} onClick={() => api.play(sound)}>
                    ▶
                  </button>
                </div>
              );
            })}
          </div>
        )}
      </Row>
      <Row title="Blink for" note="How long a symbol blinks when its alert fires." name="flash">
        {(id) => (
          <div class="inline">
            <Slider labelledBy={id} min={1} max={60} step={1} value={flashOf(s)} unit=" s" onCommit={(v) => void api.set(0, "flash", String(v))} />
            <button type="button" class="plain" onClick={() => test(TRY)}>
              Show me
            </button>
          </div>
        )}
      </Row>
      <Row title="Blink speed" note="One on-and-off of the blinking." name="blink">
        {(id) => <Segmented labelledBy={id} choices={BLINK.choices} value={blink} onPick={(v) => void api.set(0, "blink", v)} />}
      </Row>
      <Row
        title="Then underline for"
        note="After blinking, the symbol stays underlined for a while, so you see what fired when you look back."
        name="mark"
        sketch={<Sketch kind="mark" value={mark} />}
      >
        {(id) => <Segmented labelledBy={id} choices={MARK.choices} value={mark} onPick={(v) => void api.set(0, "mark", v)} />}
      </Row>
      <Row title="Alert colour" note="The colour a fired symbol blinks in, per line." name="alert">
        {(id) => (
          <div class="per-line" role="group" aria-labelledby={id}>
            {LINES.map((n) => {
              const value = styleOfLine(s, n).alert;
              const labelId = `alert-label-${n}`;
              const picker = `alert-${n}`;
              return (
                <div class="per-line-row" key={n}>
                  <span id={labelId}>{lineLabel(n)}</span>
                  <ColourPicker
                    id={picker}
                    labelledBy={labelId}
                    value={value}
                    colour={alertColour(value)}
                    name={colourName(ALERT_COLOURS, value)}
                    groups={alertGroups()}
                    open={api.popup === picker}
                    ownStart={OWN_COLOUR_START}
                    onOpen={(open) => api.setPopup(open ? picker : "")}
                    onPick={(v) => void api.set(n, "alert", v)}
                  />
                  {n === 1 && (
                    <button type="button" class="plain" onClick={() => test(TRY)}>
                      Show me
                    </button>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </Row>

      <h2>What each grade does</h2>
      <Row title="Grades" note="Each alert has a grade; the grade decides what happens when it fires." name="grades">
        {() => (
          <div class="grades">
            {[1, 2, 3].map((g) => {
              const acts = gradeActions(s, g);
              const labelId = `grade-label-${g}`;
              return (
                <div class="grade" key={g} data-grade={g}>
                  <span id={labelId} class="grade-name">{`Grade ${g}`}</span>
                  <div class="seg toggles" role="group" aria-labelledby={labelId}>
                    {GRADE_ACTIONS.map((a) => {
                      const on = acts.includes(a.value);
                      return (
                        <button
                          type="button"
                          key={a.value}
                          class={on ? "on" : ""}
                          aria-pressed={on}
                          data-value={a.value}
                          onClick={() => void api.set(0, `grade${g}`, a.value)}
                        >
                          {a.label}
                        </button>
                      );
                    })}
                  </div>
                  <button type="button" class="plain" aria-label={`Try grade ${g}`} onClick={() => test(acts.join(","))}>
                    Try
                  </button>
                </div>
              );
            })}
          </div>
        )}
      </Row>
      <Row title={api.state.words.notification} note="See how an alert's desktop notification looks." name="toast">
        {() => (
          <button type="button" class="plain" onClick={() => api.run("TestNotification", [], true)}>
            Show a notification
          </button>
        )}
      </Row>
      <Row
        title="Where alerts go"
        name="channels"
        note={
          <>
            <p>Telegram, Discord, Slack and webhooks are set in the studio: Settings → Alerts.</p>
            <p>E-mail alerts are sent to your account's e-mail address.</p>
          </>
        }
      >
        {() => (
          <button type="button" class="plain" onClick={() => api.run("OpenStudio")}>
            Open the studio
          </button>
        )}
      </Row>
    </section>
  );
}
