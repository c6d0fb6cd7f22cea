// The Report tab, in three columns: saved reports and presets with the
// history line; what goes in (category, sections, period, grouping and
// filters); and the report itself with its tiles, chart, tables and the CSV
// export. The record comes from the store, which reads it at start, on every
// fired alert and every 30 s while this view is shown.
import {
  ANY, buildReport, CATEGORIES, changesOf, changeTileText, CHARTS, CSV_NAME, eventsOf, filterChoices, GROUPS, historyText,
  PERIODS, PRICE_SECTION, PRESETS, rangeText, savedName, SECTIONS, SPLITS, toCsv,
  type Category, type ReportCfg, type Report as Built, type ReportEvent, type Section,
} from "../report";
import { useMemo } from "preact/hooks";
import { KEEP_CHOICES } from "../settings_mirror";
import { useStudio } from "./context";
import { opts, Select, Tabs, TextField } from "./controls";
import { KEEP_LABEL } from "./Panel";
import { ReportChart } from "./ReportChart";
import { PriceAfterTable, usePriceAfter } from "./PriceAfter";

const when = (ms: number) => new Date(ms).toLocaleString("en-US", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
const day = (ms: number) => new Date(ms).toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });
const EMPTY = "Nothing in this period.";
const MARKET_NAMES: Readonly<Record<string, string>> = { EQ: "Stocks", CR: "Crypto", IX: "Index" };
const AT_LEAST = [1, 2, 3, 5, 10, 20, 50].map((n) => ({ value: String(n), label: n === 1 ? "Once" : `${n} times` }));

// Downloads a text as a file through the page itself.
function download(name: string, text: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function SavedReports({ cfg, pick }: { cfg: ReportCfg; pick(c: ReportCfg): void }) {
  const { studio, s } = useStudio();
  const save = (cat: Category) => {
    const mine = { ...cfg, cat, name: savedName(cat) };
    studio.savedReports = [...studio.savedReports.filter((r) => r.name !== mine.name), mine];
    pick(mine);
  };
  return (
    <section class="rcol saved" aria-labelledby="saved-title">
      <h3 id="saved-title">Saved reports</h3>
      {CATEGORIES.map((cat) => {
        const list = [...PRESETS, ...studio.savedReports].filter((r) => r.cat === cat);
        return (
          <div key={cat} class="saved-group">
            <div class="saved-head">
              <h4>{cat}</h4>
              <button type="button" class="icon" aria-label={`Save the current settings as ${savedName(cat)}`} title={`Save as “${savedName(cat)}”`} onClick={() => save(cat)}>
                +
              </button>
            </div>
            <ul class="plain-list">
              {list.map((r) => (
                <li key={r.name}>
                  <button type="button" class={r.name === cfg.name ? "link on" : "link"} aria-current={r.name === cfg.name ? "true" : undefined} onClick={() => pick({ ...r })}>
                    {r.name}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        );
      })}
      {s.report && <p class="history">{historyText(s.report)}</p>}
      <Select label={KEEP_LABEL} value={s.settings.keep} options={KEEP_CHOICES} onChange={(v) => void studio.setSetting("keep", v)} />
    </section>
  );
}

function Inputs({ cfg, set, events }: { cfg: ReportCfg; set(p: Partial<ReportCfg>): void; events: ReportEvent[] }) {
  const choices = filterChoices(events, cfg.cat);
  const any = (label: string, values: readonly string[]) => [{ value: ANY, label }, ...values.map((v) => ({ value: v, label: v }))];
  const toggle = (sec: Section, on: boolean) => set({ sections: SECTIONS.filter((x) => (x === sec ? on : cfg.sections.includes(x))) });
  return (
    <section class="rcol inputs" aria-labelledby="inputs-title">
      <h3 id="inputs-title">What goes in</h3>
      <Select label="Category" value={cfg.cat} options={opts(CATEGORIES)} onChange={(v) => set({ cat: v as Category })} />
      <fieldset>
        <legend>Sections</legend>
        <ul class="checklist">
          {SECTIONS.map((sec) => (
            <li key={sec}>
              <label>
                <input type="checkbox" checked={cfg.sections.includes(sec)} onChange={(e) => toggle(sec, (e.currentTarget as HTMLInputElement).checked)} />
                {sec}
              </label>
            </li>
          ))}
        </ul>
      </fieldset>
      <Select label="Period" value={cfg.period} options={opts(PERIODS)} onChange={(v) => set({ period: v as ReportCfg["period"] })} />
      {cfg.period === "Custom" && (
        <div class="form-grid">
          <TextField label="From" type="date" value={cfg.from} onInput={(v) => set({ from: v })} />
          <TextField label="To" type="date" value={cfg.to} onInput={(v) => set({ to: v })} />
        </div>
      )}
      <Select label="Group by" value={cfg.group} options={opts(GROUPS)} onChange={(v) => set({ group: v as ReportCfg["group"] })} />
      <label class="check-row">
        <input type="checkbox" checked={cfg.compare} onChange={(e) => set({ compare: (e.currentTarget as HTMLInputElement).checked })} />
        Compare with the period before
      </label>
      <fieldset>
        <legend>Filters</legend>
        <Select label="Deck" value={cfg.deck} options={any("Every deck", choices.decks)} onChange={(v) => set({ deck: v })} />
        <Select label="Condition" value={cfg.cond} options={any("Every condition", choices.conds)} onChange={(v) => set({ cond: v })} />
        <TextField label="Symbol" value={cfg.sym} placeholder="Any symbol" onInput={(v) => set({ sym: v })} />
        <Select label="Grade" value={cfg.grade} options={any("Every grade", ["1", "2", "3"])} onChange={(v) => set({ grade: v })} />
        <Select label="Channel" value={cfg.ch} options={any("Every channel", choices.channels)} onChange={(v) => set({ ch: v })} />
        <Select label="Session" value={cfg.session} options={any("Every session", choices.sessions)} onChange={(v) => set({ session: v })} />
        <Select label="Fired at least" value={String(cfg.atLeast)} options={AT_LEAST} onChange={(v) => set({ atLeast: Number(v) })} />
      </fieldset>
    </section>
  );
}

function Table<T>(props: { caption: string; head: string[]; rows: T[]; row(r: T): (string | number)[] }) {
  return (
    <table>
      <caption>{props.caption}</caption>
      <thead>
        <tr>
          {props.head.map((h) => (
            <th key={h} scope="col">
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {props.rows.length === 0 && (
          <tr>
            <td colSpan={props.head.length}>{EMPTY}</td>
          </tr>
        )}
        {props.rows.map((r, i) => (
          <tr key={i}>
            {props.row(r).map((c, j) => (
              <td key={j}>{c}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Tiles({ r, compare }: { r: Built; compare: boolean }) {
  const t = r.tiles;
  const tiles: [string, number, string][] = [
    ["Alerts fired", t.fired, compare ? changeTileText(t) : ""],
    ["Conditions", t.conds, ""],
    ["Symbols", t.symbols, ""],
    ["Grade 3 alerts", t.grade3, ""],
  ];
  if (t.changes !== null) tiles.push(["Deck changes", t.changes, ""]);
  return (
    <ul class="tiles" aria-label="Figures">
      {tiles.map(([label, n, sub]) => (
        <li key={label} class="tile">
          <span class="tile-n">{n}</span>
          <span class="tile-label">{label}</span>
          {sub && <span class="tile-sub">{sub}</span>}
        </li>
      ))}
    </ul>
  );
}

function Result({ cfg, set, r, first }: { cfg: ReportCfg; set(p: Partial<ReportCfg>): void; r: Built; first: number | null }) {
  const on = (sec: Section) => cfg.sections.includes(sec);
  const after = usePriceAfter(r.events);
  // A split by market only across markets.
  const splits = opts(SPLITS.filter((v) => v !== "Market" || cfg.cat === "Across markets"));
  return (
    <section class="rcol result-col" aria-labelledby="report-title">
      <header class="report-head">
        <div>
          <h2 id="report-title">{cfg.name}</h2>
          <p class="dim">{rangeText(r.range, first)}</p>
        </div>
        <button type="button" class="primary" onClick={() => download(CSV_NAME, toCsv(r.events, after.csv), "text/csv;charset=utf-8")}>
          Export now · CSV
        </button>
      </header>
      <Tiles r={r} compare={cfg.compare} />
      <div class="chart-head">
        <Tabs label="Chart" value={cfg.chart} tabs={CHARTS.map((c) => ({ id: c, label: c }))} onChange={(c) => set({ chart: c })} />
        {cfg.chart !== "Heatmap" && <Select label="Split" value={cfg.split} options={splits} onChange={(v) => set({ split: v as ReportCfg["split"] })} />}
      </div>
      <ReportChart events={r.events} cfg={cfg} />
      <div class="report-tables">
        {on("By condition") && (
          <Table caption="By condition" head={["Condition", "Fired", "Symbols"]} rows={r.byCond} row={(c) => [c.cond, c.fired, c.symbols]} />
        )}
        {on("By symbol") && (
          <Table caption="By symbol · top 10" head={["Symbol", "Market", "Fired", "Conditions"]} rows={r.bySym} row={(x) => [x.sym, MARKET_NAMES[x.mk] ?? x.mk, x.fired, x.conds]} />
        )}
        {on("Deck changes") && (
          <Table caption="Deck changes" head={["Date", "Deck", "Symbol", "Change"]} rows={r.changes} row={(c) => [day(c.at), c.deck, c.sym, c.kind]} />
        )}
        {on("Alert log") && (
          <Table
            caption={`Alert log · latest 30 of ${r.events.length}`}
            head={["Time", "Symbol", "Condition", "Grade", "Session"]}
            rows={r.log}
            row={(e) => [when(e.at), e.sym, e.text, e.grade, e.session]}
          />
        )}
        {on(PRICE_SECTION) && <PriceAfterTable caption={PRICE_SECTION} events={r.log} after={after} />}
      </div>
      <p class="dim closing">This report is a record of what fired and what changed, not a recommendation to buy or sell anything.</p>
    </section>
  );
}

export function ReportView() {
  const { studio, s } = useStudio();
  const cfg = studio.reportCfg;
  const set = (patch: Partial<ReportCfg>) => {
    studio.reportCfg = { ...studio.reportCfg, ...patch };
    studio.set({});
  };
  const pick = (c: ReportCfg) => {
    studio.reportCfg = c;
    studio.set({});
  };
  const rec = s.report;
  const events = useMemo(() => (rec ? eventsOf(rec.alerts) : []), [rec]);
  const changes = useMemo(() => (rec ? changesOf(rec.changes) : []), [rec]);
  const built = buildReport(events, changes, cfg, Date.now());
  const first = events.length || changes.length ? Math.min(events.at(-1)?.at ?? Infinity, changes.at(-1)?.at ?? Infinity) : null;
  return (
    <div class="report-view" data-scroll="report">
      {s.reportState === "loading" && !rec && <p class="tip">Reading the record…</p>}
      {s.reportState === "missing" && (
        <p class="tip">This version of Tickwell keeps no record of fired alerts and deck changes yet, so there is nothing to report.</p>
      )}
      {s.reportState === "failed" && !rec && <p class="tip">The record could not be read just now; the studio tries again every 30 seconds.</p>}
      {rec && (
        <div class="report-cols">
          <SavedReports cfg={cfg} pick={pick} />
          <Inputs cfg={cfg} set={set} events={events} />
          <Result cfg={cfg} set={set} r={built} first={first} />
        </div>
      )}
    </div>
  );
}
