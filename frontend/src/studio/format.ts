// Number texts of the studio: prices, changes and volumes in en-US form.
const formats = new Map<string, Intl.NumberFormat>();
function fmt(key: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  let f = formats.get(key);
  if (!f) formats.set(key, (f = new Intl.NumberFormat("en-US", options)));
  return f;
}

export const DASH = "—";
export const MINUS = "−";

// 1,000 and above without decimals, 1 and above with two, below 1 with four
// significant digits (so 0.00002 stays readable).
export function priceText(px: number): string {
  if (!(px > 0)) return DASH;
  if (px >= 1000) return fmt("p0", { maximumFractionDigits: 0 }).format(px);
  if (px >= 1) return fmt("p2", { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(px);
  return fmt("s4", { maximumSignificantDigits: 4 }).format(px);
}

export function changeText(chg: number): string {
  const sign = chg > 0 ? "+" : chg < 0 ? MINUS : "";
  return `${sign}${fmt("c2", { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(Math.abs(chg))}%`;
}

export const changeClass = (chg: number) => (chg > 0 ? "up" : chg < 0 ? "down" : "flat");

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
