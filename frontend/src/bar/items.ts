// One item of a line's strip: the element showing one quote, and how it is
// painted. Every text that comes from outside (symbols, names, tags,
// headlines) is set with textContent, never as markup.
import { type LineStyle, type Quote, num, str } from "../style/records";
import { ageText, changeColour, changeText, coinMark, priceText, showsIcon } from "../style/vocab";

export interface Item {
  el: HTMLElement;
  sym: HTMLElement;
  price: HTMLElement;
  chg: HTMLElement;
  news: boolean;
  colour: string;
  // The price last painted, for the rise/fall flash.
  last: number;
  flashTimer: ReturnType<typeof setTimeout> | null;
}

export const PIN_TIP = "On the line because of its alert — its rule dropped it";

function span(cls: string, text = ""): HTMLElement {
  const el = document.createElement("span");
  el.className = cls;
  if (text) el.textContent = text;
  return el;
}

// Builds the element of one quote in a line of the given style.
export function buildItem(q: Quote, style: Required<LineStyle>): Item {
  const el = document.createElement("div");
  el.className = "item";
  el.dataset.sym = str(q.sym);
  const head = document.createElement("div");
  head.className = "head";
  const vals = document.createElement("div");
  vals.className = "vals";
  const price = span("price");
  const chg = span("chg");
  vals.append(price, chg);
  const news = str(q.kind) === "news";
  let sym: HTMLElement;
  if (news) {
    el.classList.add("news");
    head.append(span("src", str(q.tag).toUpperCase()));
    sym = span("title", str(q.disp) || str(q.name) || str(q.sym));
    head.append(sym);
  } else {
    if (str(q.kind) === "crypto" && showsIcon(style.icon, style.rows)) {
      const mark = coinMark(q.sym);
      if (mark) {
        const img = document.createElement("img");
        img.className = "coin";
        img.alt = "";
        img.draggable = false;
        img.src = mark;
        head.append(img);
      }
    }
    const byName = style.show === "name";
    sym = span("sym", (byName && str(q.name)) || str(q.disp) || str(q.sym));
    head.append(sym);
    if (!byName && str(q.tag)) head.append(span("tag", str(q.tag)));
    if (q.pin) {
      const pin = span("tag pin", "PIN");
      pin.title = PIN_TIP;
      head.append(pin);
    }
  }
  el.append(head, vals);
  return { el, sym, price, chg, news, colour: "", last: 0, flashTimer: null };
}

export const FLASH_MS = 120;

// Writes the price and change of a quote on an item; flash asks for the
// rise/fall tint when the price moved from an earlier non-zero price.
export function paintItem(item: Item, q: Quote, style: Required<LineStyle>, light: boolean, flash: boolean, now: number): void {
  if (item.news) {
    setText(item.price, ageText(q.ts, now));
    setText(item.chg, "");
    return;
  }
  const p = num(q.price);
  setText(item.price, priceText(q));
  setText(item.chg, changeText(q, style.change));
  const colour = changeColour(q.chg, style.color, light);
  if (item.colour !== colour) {
    item.colour = colour;
    item.chg.style.color = colour;
  }
  if (flash && item.last !== 0 && p !== 0 && p !== item.last) {
    const up = p > item.last;
    item.el.classList.remove("rise", "fall");
    item.el.classList.add(up ? "rise" : "fall");
    if (item.flashTimer) clearTimeout(item.flashTimer);
    item.flashTimer = setTimeout(() => {
      item.flashTimer = null;
      item.el.classList.remove("rise", "fall");
    }, FLASH_MS);
  }
  item.last = p;
}

// Skips the write when nothing changed, so an unchanged text causes no
// style or layout work.
function setText(el: HTMLElement, text: string): void {
  if (el.textContent !== text) el.textContent = text;
}
