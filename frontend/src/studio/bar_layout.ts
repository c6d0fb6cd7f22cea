// What the bar shows, as far as the studio needs to know: whether its first
// line runs the built-in sample, which the back end puts there while no
// deck of the studio is on the bar.
export interface BarSample {
  name: string;
  syms: string[];
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// The built-in sample line of a layout (the "Layout" answer or "layout"
// event): not owned by a deck, from no slot. null when the bar runs none.
export function barSampleOf(layout: unknown): BarSample | null {
  if (!Array.isArray(layout)) return null;
  const line = layout.find((l) => isObj(l) && l.owned === false && l.src === 0 && l.kind === "crypto");
  if (!isObj(line)) return null;
  const keys = Array.isArray(line.keys) ? line.keys.filter((k): k is string => typeof k === "string") : [];
  return { name: typeof line.name === "string" ? line.name : "", syms: keys.filter((k) => k.startsWith("c:")).map((k) => k.slice(2)) };
}

export function sameSample(a: BarSample | null, b: BarSample | null): boolean {
  if (a === null || b === null) return a === b;
  return a.name === b.name && a.syms.length === b.syms.length && a.syms.every((s, i) => s === b.syms[i]);
}
