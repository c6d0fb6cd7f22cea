// The Report tab. This version shows the record that exists — fired alerts
// and deck changes, newest first — and says plainly when the back end keeps
// no record yet. Filters, charts and the CSV export come with the report view.
import { useEffect, useState } from "preact/hooks";
import { plural } from "../format";
import { useStudio } from "./context";

interface Fired {
  time: string;
  deck: string;
  sym: string;
  text: string;
  grade: number;
  ch: string;
  mk: string;
}

interface Change {
  time: string;
  deck: string;
  sym: string;
  kind: string;
}

interface Report {
  alerts: Fired[];
  changes: Change[];
  since: string;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function readReport(data: unknown): Report {
  const o = (typeof data === "object" && data !== null ? data : {}) as Record<string, unknown>;
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((x) => typeof x === "object" && x !== null) : []) as Record<string, unknown>[];
  const alerts = list(o.alerts).map((a) => ({
    time: text(a.time), deck: text(a.deck), sym: text(a.sym), text: text(a.text), grade: typeof a.grade === "number" ? a.grade : 2, ch: text(a.ch), mk: text(a.mk) || "CR",
  }));
  const changes = list(o.changes).map((c) => ({ time: text(c.time), deck: text(c.deck), sym: text(c.sym), kind: text(c.kind) }));
  const newest = <T extends { time: string }>(xs: T[]) => xs.sort((a, b) => Date.parse(b.time) - Date.parse(a.time));
  return { alerts: newest(alerts), changes: newest(changes), since: text(o.since) };
}

const when = (t: string) => {
  const d = new Date(t);
  return Number.isNaN(d.getTime()) ? t : d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
};

export function ReportView() {
  const { studio } = useStudio();
  const [report, setReport] = useState<Report | null>(null);
  const [state, setState] = useState<"loading" | "ok" | "missing" | "failed">("loading");
  useEffect(() => {
    let live = true;
    const load = () =>
      studio.reportData().then(
        (data) => {
          if (!live) return;
          setReport(readReport(data));
          setState("ok");
        },
        (e: unknown) => live && setState((prev) => (String(e) === "unknown operation" ? "missing" : prev === "ok" ? "ok" : "failed")),
      );
    void load();
    const timer = setInterval(load, 30000);
    const off = studio.onAlert(load);
    return () => {
      live = false;
      clearInterval(timer);
      off();
    };
  }, [studio]);
  return (
    <section class="report-view" aria-labelledby="report-title">
      <h2 id="report-title">Report</h2>
      {state === "loading" && <p class="tip">Reading the record…</p>}
      {state === "missing" && (
        <p class="tip">This version of Tickwell keeps no record of fired alerts and deck changes yet, so there is nothing to report. The report comes with a later version.</p>
      )}
      {state === "failed" && <p class="tip">The record could not be read just now; the studio tries again every 30 seconds.</p>}
      {report && (
        <>
          <p class="history">
            {report.since ? `Recording since ${new Date(report.since).toLocaleDateString("en-US", { month: "long", year: "numeric" })}` : "Nothing recorded yet"} ·{" "}
            {plural(report.alerts.length, "alert", "alerts")} · {plural(report.changes.length, "deck change", "deck changes")}
          </p>
          <div class="report-tables">
            <table>
              <caption>Alert log · latest 30 of {report.alerts.length}</caption>
              <thead>
                <tr>
                  <th scope="col">Time</th>
                  <th scope="col">Symbol</th>
                  <th scope="col">Alert</th>
                  <th scope="col">Grade</th>
                  <th scope="col">Channel</th>
                </tr>
              </thead>
              <tbody>
                {report.alerts.length === 0 && (
                  <tr>
                    <td colSpan={5}>Nothing in this period.</td>
                  </tr>
                )}
                {report.alerts.slice(0, 30).map((a, i) => (
                  <tr key={i}>
                    <td>{when(a.time)}</td>
                    <td>{a.sym}</td>
                    <td>{a.text}</td>
                    <td>{a.grade}</td>
                    <td>{a.ch || "On the bar only"}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            <table>
              <caption>Deck changes · latest 12</caption>
              <thead>
                <tr>
                  <th scope="col">Date</th>
                  <th scope="col">Deck</th>
                  <th scope="col">Symbol</th>
                  <th scope="col">Change</th>
                </tr>
              </thead>
              <tbody>
                {report.changes.length === 0 && (
                  <tr>
                    <td colSpan={4}>Nothing in this period.</td>
                  </tr>
                )}
                {report.changes.slice(0, 12).map((c, i) => (
                  <tr key={i}>
                    <td>{when(c.time)}</td>
                    <td>{c.deck}</td>
                    <td>{c.sym}</td>
                    <td>{c.kind === "in" ? "added" : "dropped"}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p class="dim">A record, not a recommendation.</p>
        </>
      )}
    </section>
  );
}
