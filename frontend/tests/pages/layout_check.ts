// Finds texts a page cuts off where the user sees them: a drop-down list's
// chosen entry wider than the list, a placeholder wider than its field, a
// text cut by its box (with or without "…"). Only what is on screen counts.
import type { Page } from "playwright-core";

export function cutTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const ctx = document.createElement("canvas").getContext("2d")!;
    const textWidth = (el: Element, text: string) => {
      const cs = getComputedStyle(el);
      ctx.font = `${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
      const spacing = parseFloat(cs.letterSpacing) || 0;
      return ctx.measureText(text).width + spacing * text.length;
    };
    const onScreen = (el: Element) => {
      if (el.getClientRects().length === 0) return false;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || r.bottom <= 0 || r.right <= 0 || r.top >= innerHeight || r.left >= innerWidth) return false;
      for (let e: Element | null = el; e; e = e.parentElement) if (getComputedStyle(e).visibility === "hidden") return false;
      return true;
    };
    const name = (el: Element) => el.getAttribute("aria-label") || el.className || el.tagName.toLowerCase();
    const room = (el: HTMLElement, extra = 0) => {
      const cs = getComputedStyle(el);
      return el.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - extra;
    };
    for (const el of document.querySelectorAll<HTMLSelectElement>("select")) {
      const text = el.selectedOptions[0]?.textContent ?? "";
      // Chromium draws the list's arrow inside the padding box when the list keeps its own look.
      const arrow = getComputedStyle(el).appearance === "none" ? 0 : 20;
      if (onScreen(el) && text && textWidth(el, text) > room(el, arrow) + 1) out.push(`list "${name(el)}": "${text}"`);
    }
    for (const el of document.querySelectorAll<HTMLInputElement>("input[placeholder]")) {
      if (onScreen(el) && !el.value && el.placeholder && textWidth(el, el.placeholder) > room(el) + 1) out.push(`field "${name(el)}": "${el.placeholder}"`);
    }
    for (const el of document.querySelectorAll<HTMLElement>("body *")) {
      if (el.children.length > 0 || !el.textContent?.trim() || !onScreen(el)) continue;
      if (el.closest("svg, select, .sr-only, .vrows, .preview .title, .guide")) continue;
      const cs = getComputedStyle(el);
      const clips = cs.textOverflow === "ellipsis" || cs.overflowX === "hidden" || cs.overflowX === "clip";
      if (clips && el.scrollWidth > el.clientWidth + 1) out.push(`text "${name(el)}": "${el.textContent.trim()}"`);
    }
    return out;
  });
}
