// The alerts of a deck: added switched off, any change switches them off
// again, and each shows whether its condition holds right now.
import type { Alert, Deck } from "../doc";
import { levelProposal, valueForCond } from "../edits";
import { priceText } from "../format";
import { type DeckEntry } from "../rules";
import { alertCond, ALERT_CONDS, CHANNELS, EXPIRIES, FREQS, GRADES } from "../vocab";
import { useStudio } from "./context";
import { isSample } from "./SourceNotes";
import { choiceOpts, opts, Select, TextField } from "./controls";

export interface PriceOf {
  (e: DeckEntry): { px: number; chg: number; amt?: number } | undefined;
}

// Whether the alert's condition holds now for any symbol it covers; null
// when there is no figure to tell.
export function meetsNow(a: Alert, entries: readonly DeckEntry[], price: PriceOf): boolean | null {
  const who = a.who && a.who !== "*" ? entries.filter((e) => e.s === a.who) : entries;
  const v = Number(a.v);
  let known = false;
  for (const e of who) {
    const q = price(e);
    if (!q || !(q.px > 0) || !Number.isFinite(v)) continue;
    let hit: boolean | null = null;
    if (a.c === "up") hit = q.px >= v;
    else if (a.c === "dn") hit = q.px <= v;
    else if (a.c === "chg") hit = Math.abs(q.chg) >= v;
    else if (a.c === "amt" && q.amt !== undefined) hit = q.amt >= v;
    if (hit === null) continue;
    known = true;
    if (hit) return true;
  }
  return known ? false : null;
}

function AlertRow({ d, a, i, entries, price }: { d: Deck; a: Alert; i: number; entries: DeckEntry[]; price: PriceOf }) {
  const { studio, s } = useStudio();
  if (d.mk === "NW") return null;
  const conds = ALERT_CONDS[d.mk];
  const cond = alertCond(d.mk, a.c);
  const groups = [...new Set(conds.map((c) => c.group))].map((g) => ({ label: g, options: choiceOpts(conds.filter((c) => c.group === g)) }));
  const edit = (patch: Partial<Alert>) => studio.editAlert(d.id, i, patch);
  const syms = [...new Set(entries.map((e) => e.s))];
  const whoOptions = [...(cond?.level ? [] : [{ value: "*", label: "Any symbol" }]), ...syms.map((x) => ({ value: x, label: x }))];
  const chooseCond = (c: string) => {
    const next = alertCond(d.mk, c);
    const patch: Partial<Alert> = { c };
    if (next?.level && (!a.who || a.who === "*")) {
      // A level names one symbol: the deck's first.
      const first = entries[0];
      const q = first ? price(first) : undefined;
      Object.assign(patch, levelProposal(first ? { s: first.s, px: q?.px ?? 0 } : undefined, c));
    } else {
      const entry = entries.find((e) => e.s === a.who);
      patch.v = valueForCond(next, entry ? price(entry)?.px : undefined, a.v);
    }
    edit(patch);
  };
  const now = meetsNow(a, entries, price);
  const sampled = (a.who && a.who !== "*" ? entries.filter((e) => e.s === a.who) : entries).some((e) => isSample(price(e)));
  // A rule that holds already fires as soon as it is on: the user says so first.
  const askTurnOn = () => {
    const who = a.who && a.who !== "*" ? a.who : "A symbol of this deck";
    const entry = entries.find((e) => e.s === a.who);
    const px = entry ? price(entry)?.px : undefined;
    studio.confirm(
      "Turn on an alert that holds already?",
      [
        `${who} meets “${cond?.label ?? a.c} ${a.v}${cond?.unit ? ` ${cond.unit}` : ""}” now${px ? ` (at ${priceText(px)})` : ""}, so the alert fires as soon as it is on.`,
        "Change its value first if you want it to wait for a move.",
      ],
      "Turn on now",
      () => studio.toggleAlert(d.id, i),
    );
  };
  const unit = cond?.unit || (d.mk === "CR" ? "USD" : "");
  const label = `Alert ${i + 1}`;
  return (
    <li class={`alert ${a.off ? "off" : "on"}${s.highlight && a.who === s.highlight ? " hl" : ""}`} data-alert={a.id} aria-label={label}>
      <div class="alert-grid">
        <Select label="Symbol" value={a.who || "*"} options={whoOptions} onChange={(v) => edit({ who: v })} />
        <Select label="Condition" value={a.c} options={[]} groups={groups} onChange={chooseCond} />
        <label class="field">
          <span class="field-label">Value{unit ? ` (${unit})` : ""}</span>
          <input type="text" inputMode="decimal" aria-label={`Value${unit ? ` (${unit})` : ""}`} value={String(a.v)} onInput={(e) => edit({ v: (e.currentTarget as HTMLInputElement).value })} />
        </label>
        <Select label="Grade" value={String(a.grade ?? 2)} options={GRADES.map(([g, l]) => ({ value: String(g), label: l }))} onChange={(v) => edit({ grade: Number(v) })} />
        <Select label="How often" value={a.freq ?? ""} options={opts(FREQS)} onChange={(v) => edit({ freq: v })} />
        <Select label="Channel" value={a.ch ?? ""} options={choiceOpts(CHANNELS)} onChange={(v) => edit({ ch: v })} />
        <Select label="Expires" value={a.exp ?? "Never"} options={opts(EXPIRIES)} onChange={(v) => edit({ exp: v })} />
        {a.exp === "On a date" && <TextField label="Date" type="date" value={a.until ?? ""} onInput={(v) => edit({ until: v })} />}
      </div>
      <div class="alert-foot">
        <span class={`state ${a.off ? "is-off" : "is-on"}`}>{a.off ? "Off" : "On"}</span>
        <span class="now" title={sampled ? "Against sample prices: there is no live price for it yet" : "Against the prices shown here"}>
          {now === null ? "No figure to check yet" : now ? "Meets its condition now" : "Does not meet it now"}
          {now !== null && sampled ? " · at sample prices" : ""}
        </span>
        <button type="button" class="small" onClick={() => (a.off && now ? askTurnOn() : studio.toggleAlert(d.id, i))}>
          {a.off ? "Turn on" : "Turn off"}
        </button>
        <button
          type="button"
          class="icon del"
          aria-label={`Delete alert ${i + 1}`}
          onClick={() => studio.confirm("Delete this alert?", ["It stops watching at once."], "Delete alert", () => studio.deleteAlert(d.id, i))}
        >
          ✕
        </button>
      </div>
    </li>
  );
}

export function AlertsTab({ d, entries, price }: { d: Deck; entries: DeckEntry[]; price: PriceOf }) {
  const { studio } = useStudio();
  if (d.mk === "NW") return <p class="tip">News decks carry no alerts.</p>;
  return (
    <div class="alerts">
      <button type="button" class="small" onClick={() => studio.addAlert(d.id)}>
        + Alert
      </button>
      {d.alerts.length === 0 && <p class="tip">No alerts yet. New alerts start switched off.</p>}
      <ol class="alert-list">
        {d.alerts.map((a, i) => (
          <AlertRow key={a.id ?? i} d={d} a={a} i={i} entries={entries} price={price} />
        ))}
      </ol>
    </div>
  );
}
