// The live preview of one line: the bar's own line code (bar/line.ts) drawing
// four quotes in the line's current style, moving as the bar would, with the
// third item shown as just fired. The quotes are the line's own live ones
// where the program has them; the rest are samples, tagged as such.
import { useEffect, useRef, useState } from "preact/hooks";
import { Line, type LineHost, styleChange } from "../bar/line";
import { type LineInfo, type LineStyle, type Quote, num, str } from "../style/records";
import { FIRED_INDEX, SAMPLE_TAG, previewCaption, previewQuotes } from "./model";
import type { PageApi } from "./page_api";

// A preview takes no clicks, is never joined and never has a card open.
const host: LineHost = {
  take: () => false,
  cardOpen: () => false,
  joined: () => false,
  flowBefore: () => 0,
  itemClicked: () => {},
};

export function Preview(props: {
  info: LineInfo;
  style: Required<LineStyle>;
  // The deck's number in the layout, 0 when the line has none.
  line: number;
  api: Pick<PageApi, "quotes" | "onQuotes">;
}) {
  const box = useRef<HTMLDivElement>(null);
  const line = useRef<Line | null>(null);
  const [caption, setCaption] = useState("");

  // One line object for the life of the preview (the page keys the preview
  // by line and kind, so another line or kind makes a new one). It starts
  // with samples and takes the line's live quotes as they come.
  useEffect(() => {
    const l = new Line(1, 0, props.info, host);
    line.current = l;
    l.applyStyle(props.style, false, false, true);
    box.current!.append(l.el);
    let known: Quote[] = [];
    const fill = (quotes: Quote[]) => {
      l.quotes = quotes;
      l.build(Date.now());
      l.showFired(String(l.quotes[FIRED_INDEX]?.sym ?? ""));
      setCaption(previewCaption(quotes));
    };
    fill(previewQuotes(props.info.kind));
    let gone = false;
    void props.api.quotes().then((all) => {
      if (gone) return;
      known = all;
      fill(previewQuotes(props.info.kind, all, props.line));
    });
    // A new price of a shown live item repaints it; a line still showing
    // samples takes live quotes once they have prices.
    const off = props.api.onQuotes((batch) => {
      if (gone || props.line === 0) return;
      const mine = batch.filter((q) => num(q.line) === props.line);
      if (mine.length === 0) return;
      // Each quote takes its old place, so the items keep the line's order.
      const same = (a: Quote, b: Quote) => num(a.line) === num(b.line) && str(a.sym) === str(b.sym);
      known = [...known.map((k) => mine.find((q) => same(k, q)) ?? k), ...mine.filter((q) => !known.some((k) => same(k, q)))];
      const wanted = previewQuotes(props.info.kind, known, props.line);
      const unchanged =
        wanted.length === l.quotes.length && wanted.every((q, i) => str(q.sym) === str(l.quotes[i].sym) && (q.tag === SAMPLE_TAG) === (l.quotes[i].tag === SAMPLE_TAG));
      if (!unchanged) return fill(wanted);
      const now = Date.now();
      for (const q of mine) if (num(q.price) > 0 && l.quotes.some((x) => str(x.sym) === str(q.sym))) l.update({ ...q, line: 1 }, now);
    });
    return () => {
      gone = true;
      off();
      l.dispose();
      line.current = null;
    };
  }, []);

  // A new style is applied as the bar applies it: repaint, then rebuild or
  // re-lay out the motion when the change asks for it.
  useEffect(() => {
    const l = line.current;
    if (!l) return;
    const old = l.style;
    if (old === props.style) return;
    l.applyStyle(props.style, false, false, true);
    l.repaint(Date.now());
    const change = styleChange(old, props.style);
    if (change !== "none") l.relayoutSoon(change === "rebuild", () => Date.now());
  }, [props.style]);

  return (
    <>
      <div class="preview" ref={box} aria-label="Preview of the line" role="img" />
      <p class="preview-caption" data-caption>
        {caption}
      </p>
    </>
  );
}
