// The report's "Price after it fired": each fired alert's price then and 1, 4
// and 24 hours later, from its symbol's price history, asked of the back end
// once per symbol whenever the report's alerts change.
import { useEffect, useState } from "preact/hooks";
import { AFTER_HOURS, afterText, atText, type PastSeries, priceAfter, priceAfterCsv, readPoints } from "../price_after";
import type { ReportEvent } from "../report";
import { useStudio } from "./context";

const when = (ms: number) => new Date(ms).toLocaleString("en-US", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
const EMPTY = "Nothing in this period.";
// The symbols asked about at most, newest alerts first.
const MOST_SYMBOLS = 30;

export interface PriceAfterData {
  of(e: ReportEvent): ReturnType<typeof priceAfter>;
  csv(e: ReportEvent): string[];
}

export function usePriceAfter(events: readonly ReportEvent[]): PriceAfterData {
  const { studio } = useStudio();
  const [series, setSeries] = useState<Record<string, PastSeries>>({});
  const syms = [...new Set(events.map((e) => e.sym))].slice(0, MOST_SYMBOLS);
  // Asked again when the alerts change, and at most once a minute besides,
  // as the later prices come within the history's reach.
  const wanted = `${syms.join("\n")}|${events.length}|${events[0]?.at ?? 0}|${Math.floor(Date.now() / 60_000)}`;
  useEffect(() => {
    let live = true;
    void (async () => {
      const out: Record<string, PastSeries> = {};
      for (const sym of syms) {
        const [day, year] = await Promise.all([
          studio.history(sym, "1d").catch(() => null),
          studio.history(sym, "1y").catch(() => null),
        ]);
        out[sym] = { day: readPoints(day), year: readPoints(year) };
      }
      if (live) setSeries(out);
    })();
    return () => {
      live = false;
    };
  }, [wanted]);
  const now = Date.now();
  const of = (e: ReportEvent) => priceAfter(series[e.sym] ?? { day: [], year: [] }, e.at, e.price, now);
  return { of, csv: (e) => priceAfterCsv(of(e)) };
}

export function PriceAfterTable(props: { caption: string; events: readonly ReportEvent[]; after: PriceAfterData }) {
  const head = ["Time", "Symbol", "At firing", ...AFTER_HOURS.map((h) => `+${h} h`)];
  return (
    <table class="price-after">
      <caption>{props.caption}</caption>
      <thead>
        <tr>
          {head.map((h) => (
            <th key={h} scope="col">
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {props.events.length === 0 && (
          <tr>
            <td colSpan={head.length}>{EMPTY}</td>
          </tr>
        )}
        {props.events.map((e, i) => {
          const p = props.after.of(e);
          return (
            <tr key={i}>
              <td>{when(e.at)}</td>
              <td>{e.sym}</td>
              <td>{atText(p)}</td>
              {AFTER_HOURS.map((_, j) => (
                <td key={j}>{afterText(p, j)}</td>
              ))}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
