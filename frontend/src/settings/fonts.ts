// Which family of a font stack this machine really draws with, so that the
// settings page can say so when a named font is missing instead of letting
// the browser fall back silently.
import { FONTS, type FontChoice } from "../style/vocab";

const GENERIC = new Set(["monospace", "sans-serif", "serif", "system-ui", "cursive", "fantasy"]);
// Declared for Hangul only (a unicode-range face): never the font of Latin text.
const SCRIPT_ONLY = new Set(["Tickwell KR"]);

// The families of a CSS font stack, unquoted, in order.
export function families(stack: string): string[] {
  return stack
    .split(",")
    .map((f) => f.trim().replace(/^["']|["']$/g, ""))
    .filter((f) => f !== "");
}

export interface FontUse {
  value: string;
  label: string;
  // The family the text is drawn in; for a generic family, its name.
  used: string;
  generic: boolean;
  // The font the table names is missing here.
  fallback: boolean;
}

// The first family of the stack that is available (generic ones always are).
export function fontUse(font: FontChoice, available: (family: string) => boolean): FontUse {
  const list = families(font.stack).filter((f) => !SCRIPT_ONLY.has(f));
  const used = list.find((f) => GENERIC.has(f) || available(f)) ?? "sans-serif";
  return {
    value: font.value,
    label: font.label,
    used,
    generic: GENERIC.has(used),
    fallback: used !== list[0],
  };
}

// The sentence under the font row for the fonts that fall back, or "".
export function fallbackNote(uses: readonly FontUse[]): string {
  const missing = uses.filter((u) => u.fallback);
  if (missing.length === 0) return "";
  const parts = missing.map((u) => `${u.label} shows as ${usedName(u)}`);
  return `Not on this computer: ${parts.join("; ")}.`;
}

export function usedName(u: FontUse): string {
  return u.generic ? `the system's ${u.used} font` : u.used;
}

// ---- in the page ----

const PROBE = "mmmmmmmmmlli1WQ@#0Oo";
const GENERIC_PROBES = ["monospace", "sans-serif", "serif"];

// A family is available when text drawn with it first differs in width from
// each generic family alone. Web fonts the pages ship are loaded first.
export async function pageFontUses(doc: Document = document): Promise<FontUse[]> {
  const canvas = doc.createElement("canvas");
  const ctx = canvas.getContext("2d");
  const names = new Set(FONTS.flatMap((f) => families(f.stack)).filter((f) => !GENERIC.has(f) && !SCRIPT_ONLY.has(f)));
  if (doc.fonts?.load) await Promise.all([...names].map((f) => doc.fonts.load(`16px "${f}"`).catch(() => [])));
  const width = (font: string) => {
    ctx!.font = font;
    return ctx!.measureText(PROBE).width;
  };
  const known = new Map<string, boolean>();
  const available = (family: string) => {
    if (!ctx) return true;
    let yes = known.get(family);
    if (yes === undefined) {
      yes = GENERIC_PROBES.some((g) => width(`48px "${family}", ${g}`) !== width(`48px ${g}`));
      known.set(family, yes);
    }
    return yes;
  };
  return FONTS.map((f) => fontUse(f, available));
}
