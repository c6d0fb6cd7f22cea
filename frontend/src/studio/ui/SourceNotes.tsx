// What a list's figures rest on, said beside it: sample figures are called
// samples, and a source that failed is named with the reason the back end
// gave (an exchange's status, a feed's last error).
import type { Comp } from "../doc";
import { priceOf } from "../prices";
import { cryptoEx, type Entry } from "../rules";
import type { UiState } from "../store";

export const SAMPLE_PRICES = "Sample prices — no live data for these yet.";
export const SAMPLE_HEADS = "Sample headlines — not read from the feed yet.";

// The notes for components and what they bring, most important first.
export function sourceNotes(s: UiState, comps: readonly Comp[], entries: readonly Entry[]): string[] {
  const notes: string[] = [];
  if (comps.some((c) => c.mk === "NW")) {
    const names = new Set(comps.flatMap((c) => (c.list ?? []).filter((n) => !c.skip.includes(n))));
    const pubs = s.cat.pubs.filter((p) => names.has(p.name));
    for (const p of pubs) if (p.err) notes.push(`${p.short || p.name} could not be read: ${p.err}.`);
    if (pubs.some((p) => !p.live && p.heads.length > 0)) notes.push(SAMPLE_HEADS);
    return notes;
  }
  const exchanges = new Set(comps.filter((c) => c.mk === "CR").map(cryptoEx));
  for (const ex of exchanges) {
    const why = s.exStatus[ex];
    if (why) notes.push(`${ex} is not answering: ${why}.`);
  }
  if (entries.some((e) => isSample(priceOf(s.cat, e)))) notes.push(SAMPLE_PRICES);
  return notes;
}

export const isSample = (q: { px: number; live?: boolean } | undefined) => q !== undefined && q.px > 0 && !q.live;

export function SourceNotes({ notes }: { notes: readonly string[] }) {
  if (notes.length === 0) return null;
  return (
    <ul class="source-notes" aria-label="About these figures">
      {notes.map((n) => (
        <li key={n} class={n === SAMPLE_PRICES || n === SAMPLE_HEADS ? "sample-note" : "trouble"}>
          {n}
        </li>
      ))}
    </ul>
  );
}
