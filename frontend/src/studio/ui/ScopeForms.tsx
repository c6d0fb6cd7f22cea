// The scope, rank and condition parts of the component editor, for stock
// and crypto components.
import { COIN_CATEGORIES, exchangesFor, marketsOf, REGIONS, SECTORS, SETTLEMENTS } from "../catalogue";
import type { Comp, Cond } from "../doc";
import { condHolds, cryptoEx, cryptoSet, rowsInScope, type Catalogue } from "../rules";
import { CATEGORY_LATER, MEASURES, RANKS, STABLE_CHOICES, STOCK_TYPES } from "../vocab";
import { useStudio } from "./context";
import { choiceOpts, opts, Select, TextField } from "./controls";

const ALL = "All";

export function CryptoScope({ c }: { c: Comp }) {
  const { studio } = useStudio();
  const set = cryptoSet(c);
  const exchanges = exchangesFor(set);
  const update = (patch: Partial<Comp>) => studio.updateComp(c.id, patch);
  return (
    <fieldset class="form-grid">
      <legend>Scope</legend>
      <Select
        label="Settlement"
        value={set}
        options={opts(SETTLEMENTS)}
        onChange={(v) => update({ set: v, ex: exchangesFor(v).includes(cryptoEx(c)) ? cryptoEx(c) : exchangesFor(v)[0] })}
      />
      <Select label="Exchange" value={cryptoEx(c)} options={opts(exchanges)} onChange={(v) => update({ ex: v })} />
      <Select
        label="Category"
        value={c.cat || ALL}
        options={[ALL, ...COIN_CATEGORIES].map((v) => ({ value: v, label: v, later: v === ALL || v === "Stablecoins" ? undefined : CATEGORY_LATER }))}
        onChange={(v) => update({ cat: v })}
      />
      {(c.k === "lead" || c.k === "rule") && (
        <Select label="Stablecoins" value={c.stable || "Leave out"} options={opts(STABLE_CHOICES)} onChange={(v) => update({ stable: v })} />
      )}
    </fieldset>
  );
}

export function StockScope({ c }: { c: Comp }) {
  const { studio } = useStudio();
  const update = (patch: Partial<Comp>) => studio.updateComp(c.id, patch);
  const reg = c.reg || ALL;
  const countries = reg === ALL ? REGIONS.flatMap(([, cs]) => cs.map(([n]) => n)) : REGIONS.find(([r]) => r === reg)?.[1].map(([n]) => n) ?? [];
  const cty = c.cty || ALL;
  const markets = cty === ALL ? [] : marketsOf(cty);
  const sec = c.sec || ALL;
  const industries = SECTORS.find(([n]) => n === sec)?.[1] ?? [];
  return (
    <fieldset class="form-grid">
      <legend>Scope</legend>
      <Select label="Region" value={reg} options={opts([ALL, ...REGIONS.map(([r]) => r)])} onChange={(v) => update({ reg: v, cty: ALL, ex: ALL })} />
      <Select label="Country" value={cty} options={opts([ALL, ...countries])} onChange={(v) => update({ cty: v, ex: ALL })} />
      <Select label="Market" value={c.ex || ALL} options={opts([ALL, ...markets])} onChange={(v) => update({ ex: v })} />
      <Select label="Type" value={c.at || "Stocks"} options={opts(STOCK_TYPES)} onChange={(v) => update({ at: v })} />
      <Select label="Sector" value={sec} options={opts([ALL, ...SECTORS.map(([n]) => n)])} onChange={(v) => update({ sec: v, ind: ALL })} />
      <Select label="Industry" value={c.ind || ALL} options={opts([ALL, ...industries])} onChange={(v) => update({ ind: v })} />
    </fieldset>
  );
}

export function RankForm({ c }: { c: Comp }) {
  const { studio } = useStudio();
  const mk = c.mk === "EQ" ? "EQ" : "CR";
  return (
    <fieldset class="form-grid">
      <legend>Ranking</legend>
      <Select label="Rank by" value={c.by || RANKS[mk][0].id} options={choiceOpts(RANKS[mk])} onChange={(v) => studio.updateComp(c.id, { by: v })} />
      <TextField
        label="Top N (1–50)"
        value={String(c.n ?? "")}
        inputMode="numeric"
        maxLength={2}
        onInput={(v) => {
          const n = Number(v);
          studio.updateComp(c.id, { n: v === "" ? "" : Number.isInteger(n) ? Math.min(50, Math.max(1, n)) : c.n });
        }}
      />
    </fieldset>
  );
}

const passCache = new WeakMap<Comp, { cat: Catalogue; counts: number[] }>();

// How many catalogue rows in the component's scope pass each of its conditions.
function passCounts(c: Comp, cat: Catalogue): number[] {
  const hit = passCache.get(c);
  if (hit && hit.cat === cat) return hit.counts;
  const rows = rowsInScope(c, cat);
  const counts = (c.conds ?? []).map((q) => rows.filter((r) => condHolds(r, q.m, q.op, q.v)).length);
  passCache.set(c, { cat, counts });
  return counts;
}

export function Conditions({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const mk = c.mk === "EQ" ? "EQ" : "CR";
  const conds = c.conds ?? [];
  const counts = passCounts(c, s.cat);
  const set = (next: Cond[]) => studio.updateComp(c.id, { conds: next });
  return (
    <fieldset class="conds">
      <legend>Conditions (all must hold)</legend>
      {conds.map((q, i) => {
        const measure = MEASURES[mk].find((m) => m.id === q.m);
        const pass = counts[i];
        return (
          <div class="cond" key={i}>
            <Select label={`Condition ${i + 1} measure`} hideLabel value={q.m} options={choiceOpts(MEASURES[mk])} onChange={(v) => set(conds.map((x, j) => (j === i ? { ...x, m: v } : x)))} />
            <Select
              label={`Condition ${i + 1} comparison`}
              hideLabel
              value={q.op}
              options={[{ value: "≥", label: "≥ at least" }, { value: "≤", label: "≤ at most" }]}
              onChange={(v) => set(conds.map((x, j) => (j === i ? { ...x, op: v } : x)))}
            />
            <TextField label={`Condition ${i + 1} value`} hideLabel value={String(q.v)} inputMode="decimal" onInput={(v) => set(conds.map((x, j) => (j === i ? { ...x, v } : x)))} />
            <span class="unit">{measure ? `${measure.unit} · ${measure.window}` : ""}</span>
            <span class="pass" aria-live="polite">
              <span class="fig">{pass === 1 ? "1 passes" : `${pass} pass`}</span>
            </span>
            <button type="button" class="icon del" aria-label={`Remove condition ${i + 1}`} onClick={() => set(conds.filter((_, j) => j !== i))}>
              ✕
            </button>
          </div>
        );
      })}
      {conds.length < 3 && (
        <button type="button" class="small" onClick={() => set([...conds, { m: "chg", op: "≥", v: 1 }])}>
          + Condition
        </button>
      )}
    </fieldset>
  );
}
