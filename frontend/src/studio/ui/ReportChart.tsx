// The report's chart, drawn as SVG: alerts per bucket as bars, a line, an
// area or stacked bars, split into series; or a heatmap of weekday against
// three-hour block. Each shape carries its figures as a tooltip, and the
// picture as a whole says what it shows.
import { BLOCKS, bucketsOf, heatmapOf, seriesOf, shade, WEEKDAYS, type ReportCfg, type ReportEvent } from "../report";

const W = 640;
const H = 200;
const PAD = { l: 30, r: 8, t: 10, b: 24 };

function niceMax(n: number): number {
  if (n <= 4) return Math.max(1, n);
  const step = 10 ** Math.floor(Math.log10(n));
  return Math.ceil(n / step) * step;
}

function Axis({ max }: { max: number }) {
  const ticks = max <= 4 ? Array.from({ length: max + 1 }, (_, i) => i) : [0, max / 2, max];
  const y = (v: number) => PAD.t + (H - PAD.t - PAD.b) * (1 - v / max);
  return (
    <g class="axis">
      {ticks.map((t) => (
        <g key={t}>
          <line x1={PAD.l} x2={W - PAD.r} y1={y(t)} y2={y(t)} />
          <text x={PAD.l - 4} y={y(t) + 3} text-anchor="end">
            {t}
          </text>
        </g>
      ))}
    </g>
  );
}

function Series({ events, cfg }: { events: readonly ReportEvent[]; cfg: ReportCfg }) {
  const series = seriesOf(cfg);
  const buckets = bucketsOf(events, cfg.group, series);
  const stacked = cfg.chart === "Stacked";
  const top = Math.max(...buckets.map((b) => (stacked ? b.total : Math.max(...b.counts))));
  const max = niceMax(top);
  const plotW = W - PAD.l - PAD.r;
  const plotH = H - PAD.t - PAD.b;
  const slot = plotW / buckets.length;
  const x = (i: number) => PAD.l + slot * i;
  const y = (v: number) => PAD.t + plotH * (1 - v / max);
  const summary = `Alerts per ${cfg.group.toLowerCase()}: ${buckets.map((b) => `${b.label} ${b.total}`).join(", ")}`;
  return (
    <svg class="chart" viewBox={`0 0 ${W} ${H}`} role="img" aria-label={summary} preserveAspectRatio="none">
      <Axis max={max} />
      {(cfg.chart === "Bars" || stacked) &&
        buckets.map((b, i) => {
          // A few buckets keep bars of a readable width rather than blocks across the chart.
          const inner = Math.min(slot * 0.7, 56);
          const each = stacked ? inner : inner / series.length;
          let base = 0;
          return (
            <g key={b.start}>
              {b.counts.map((c, si) => {
                if (c === 0) return null;
                const left = x(i) + (slot - inner) / 2 + (stacked ? 0 : each * si);
                // Stacked bars sit on the series below; grouped bars on zero.
                const from = stacked ? base : 0;
                const top = y(from + c);
                const bottom = y(from);
                if (stacked) base += c;
                return (
                  <rect key={si} class={`s${si}`} x={left} y={top} width={Math.max(1, each - 1)} height={Math.max(0, bottom - top)}>
                    <title>{`${b.label} · ${series[si].name}: ${c}`}</title>
                  </rect>
                );
              })}
            </g>
          );
        })}
      {(cfg.chart === "Line" || cfg.chart === "Area") &&
        series.map((s, si) => {
          const pts = buckets.map((b, i) => [x(i) + slot / 2, y(b.counts[si])] as const);
          const line = pts.map(([px, py], i) => `${i ? "L" : "M"}${px.toFixed(1)},${py.toFixed(1)}`).join(" ");
          const area = `${line} L${pts[pts.length - 1][0].toFixed(1)},${y(0)} L${pts[0][0].toFixed(1)},${y(0)} Z`;
          return (
            <g key={s.name} class={`s${si}`}>
              {cfg.chart === "Area" && <path class="area" d={area} />}
              <path class="line" d={line} />
              {pts.map(([px, py], i) => (
                <circle key={i} cx={px} cy={py} r={2.5}>
                  <title>{`${buckets[i].label} · ${s.name}: ${buckets[i].counts[si]}`}</title>
                </circle>
              ))}
            </g>
          );
        })}
      {buckets.map(
        (b, i) =>
          b.showLabel && (
            <text key={b.start} class="label" x={x(i) + slot / 2} y={H - 8} text-anchor="middle">
              {b.label}
            </text>
          ),
      )}
    </svg>
  );
}

function Heatmap({ events }: { events: readonly ReportEvent[] }) {
  const grid = heatmapOf(events);
  const max = Math.max(...grid.flat());
  const left = 34;
  const cw = (W - left - PAD.r) / BLOCKS.length;
  const ch = (H - PAD.t - PAD.b) / WEEKDAYS.length;
  return (
    <svg class="chart heatmap" viewBox={`0 0 ${W} ${H}`} role="img" aria-label="Alerts by weekday and three-hour block of the day" preserveAspectRatio="none">
      {grid.map((row, d) => (
        <g key={d}>
          <text class="label" x={left - 4} y={PAD.t + ch * d + ch / 2 + 3} text-anchor="end">
            {WEEKDAYS[d]}
          </text>
          {row.map((n, b) => (
            <rect key={b} class="cell" x={left + cw * b + 1} y={PAD.t + ch * d + 1} width={cw - 2} height={ch - 2} fill-opacity={shade(n, max).toFixed(3)}>
              <title>{`${WEEKDAYS[d]} ${BLOCKS[b]}: ${n}`}</title>
            </rect>
          ))}
        </g>
      ))}
      {BLOCKS.map((label, b) => (
        <text key={label} class="label" x={left + cw * b + cw / 2} y={H - 8} text-anchor="middle">
          {label}
        </text>
      ))}
    </svg>
  );
}

export function ReportChart({ events, cfg }: { events: readonly ReportEvent[]; cfg: ReportCfg }) {
  if (events.length === 0) return <p class="tip chart-empty">Nothing in this period.</p>;
  const names = seriesOf(cfg).map((s) => s.name);
  return (
    <figure class="chart-box">
      {cfg.chart === "Heatmap" ? <Heatmap events={events} /> : <Series events={events} cfg={cfg} />}
      {cfg.chart !== "Heatmap" && names.length > 1 && (
        <figcaption class="legend">
          {names.map((n, i) => (
            <span key={n} class={`key s${i}`}>
              {n}
            </span>
          ))}
        </figcaption>
      )}
    </figure>
  );
}
