// The welcome at the top of the General tab, shown until the user has
// answered it once: what the bar is, where the studio and these settings
// are, and the two report choices with their defaults already chosen. Until
// it is answered the back end sends no report at all; the answer is kept in
// the settings ("reportsAsked").
import { useState } from "preact/hooks";
import { Segmented } from "./controls";
import { ERRORS, USAGE, selected } from "./model";
import type { PageApi } from "./page_api";

export function Welcome({ api }: { api: PageApi }) {
  const s = api.state.settings;
  const [errors, setErrors] = useState(selected(ERRORS, s.errors));
  const [usage, setUsage] = useState(selected(USAGE, s.usage));
  const [busy, setBusy] = useState(false);
  const keep = async () => {
    setBusy(true);
    const ok = (await api.set(0, "errors", errors)) && (await api.set(0, "usage", usage)) && (await api.set(0, "reportsAsked", "on"));
    if (!ok) setBusy(false);
  };
  const edge = s.position === "bottom" ? "bottom" : "top";
  return (
    <section class="welcome" aria-labelledby="welcome-title" data-welcome>
      <h2 id="welcome-title">Welcome to Tickwell</h2>
      <p>
        The bar at the {edge} of your screen runs live prices and headlines. At its end, the gear opens these settings and the button
        beside it the studio, where you build decks of coins, stocks and news and put them on the bar. The tray icon reaches both.
      </p>
      <p>
        Clicks go through the bar to the window underneath; {api.state.shortcut || "the mouse-mode setting below"} lets you click symbols
        on it.
      </p>
      <h3>Help make Tickwell better</h3>
      <div class="welcome-choice">
        <div class="welcome-choice-text">
          <span class="row-title" id="welcome-errors">
            Error reports
          </span>
          <span class="row-note">When something breaks: what broke and where. Never symbols, keys or deck contents.</span>
        </div>
        <Segmented labelledBy="welcome-errors" choices={ERRORS.choices} value={errors} onPick={setErrors} />
      </div>
      <div class="welcome-choice">
        <div class="welcome-choice-text">
          <span class="row-title" id="welcome-usage">
            Usage statistics
          </span>
          <span class="row-note">Once a day: which features are on, how long Tickwell ran, how many decks and lines.</span>
        </div>
        <Segmented labelledBy="welcome-usage" choices={USAGE.choices} value={usage} onPick={setUsage} />
      </div>
      <p class="row-note">Nothing is sent before you answer. You can change both later under Data &amp; privacy below.</p>
      <button type="button" class="primary" disabled={busy} onClick={() => void keep()}>
        Keep these choices
      </button>
    </section>
  );
}
