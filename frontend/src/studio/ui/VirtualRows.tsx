// A long list of fixed-height rows inside a column's scroller that renders
// only the rows in sight (and a few around them). Live refreshes then touch
// a screenful of rows instead of every row of a large deck.
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";

const OVERSCAN = 8;
// The height of one row of the symbol lists (see .symlist li in studio.css).
export const ROW_HEIGHT = 26;

export function VirtualRows<T>(props: {
  items: readonly T[];
  rowHeight: number;
  class: string;
  label?: string;
  row: (item: T, index: number) => ComponentChildren;
}) {
  const list = useRef<HTMLUListElement>(null);
  const [range, setRange] = useState<[number, number]>([0, 40]);
  const { items, rowHeight } = props;

  useLayoutEffect(() => {
    const el = list.current;
    const scroller = el?.closest<HTMLElement>(".col-scroll");
    if (!el || !scroller) return;
    const measure = () => {
      const top = el.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(-top / rowHeight) - OVERSCAN);
      const last = Math.ceil((scroller.clientHeight - top) / rowHeight) + OVERSCAN;
      setRange((r) => (r[0] === first && r[1] === last ? r : [first, last]));
    };
    measure();
    scroller.addEventListener("scroll", measure, { passive: true });
    const resize = new ResizeObserver(measure);
    resize.observe(scroller);
    return () => {
      scroller.removeEventListener("scroll", measure);
      resize.disconnect();
    };
  }, [rowHeight]);

  const first = Math.min(range[0], items.length);
  const last = Math.min(Math.max(range[1], first), items.length);
  return (
    <ul
      ref={list}
      class={`vrows ${props.class}`}
      aria-label={props.label}
      // The list's height is set, not found from its rows: with it the list is
      // a layout root of its own (.vrows in studio.css), so rows coming and
      // going as a ranking moves lay out the list alone.
      style={{ height: `${items.length * rowHeight}px`, paddingTop: `${first * rowHeight}px` }}
    >
      {items.slice(first, last).map((item, i) => props.row(item, first + i))}
    </ul>
  );
}
