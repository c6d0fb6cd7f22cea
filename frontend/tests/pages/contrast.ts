// The contrast of an element's text against what lies behind it, from the
// colours Chromium computed: backgrounds are laid over one another from the
// page down to the element, each ancestor's opacity blends its whole
// subtree into what lies beneath it, and the text colour is laid over the
// result. The ratio is WCAG's (L1 + 0.05) / (L2 + 0.05).
import type { Locator } from "playwright-core";

export function contrastOf(target: Locator): Promise<{ ratio: number; text: string; back: string }> {
  return target.evaluate((el) => {
    type RGBA = [number, number, number, number];
    const parse = (c: string): RGBA => {
      const m = /rgba?\(([^)]+)\)/.exec(c);
      if (!m) return [0, 0, 0, 0];
      const p = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
    };
    const over = (top: RGBA, below: RGBA): RGBA => {
      const a = top[3];
      return [top[0] * a + below[0] * (1 - a), top[1] * a + below[1] * (1 - a), top[2] * a + below[2] * (1 - a), 1];
    };
    const mix = (below: RGBA, top: RGBA, o: number): RGBA => over([top[0], top[1], top[2], o], below);
    const chain: Element[] = [];
    for (let n: Element | null = el; n; n = n.parentElement) chain.unshift(n);
    // What is seen at the element of layer chain[k..] over backdrop: its
    // background, or with text, the element's text on it.
    const seen = (k: number, backdrop: RGBA, text: boolean): RGBA => {
      const style = getComputedStyle(chain[k]);
      const inner = over(parse(style.backgroundColor), backdrop);
      const result = k === chain.length - 1 ? (text ? over(parse(style.color), inner) : inner) : seen(k + 1, inner, text);
      return mix(backdrop, result, Number(style.opacity));
    };
    const white: RGBA = [255, 255, 255, 1];
    const back = seen(0, white, false);
    const fore = seen(0, white, true);
    const lum = (c: RGBA) => {
      const ch = c.slice(0, 3).map((v) => {
        const s = v / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
    };
    const [hi, lo] = [lum(fore), lum(back)].sort((a, b) => b - a);
    const hex = (c: RGBA) => "#" + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");
    return { ratio: (hi + 0.05) / (lo + 0.05), text: hex(fore), back: hex(back) };
  });
}
