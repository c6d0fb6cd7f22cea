import { changeClass, changeText, priceText } from "../format";

// A price and its change in a symbol list row, each text in a box of its
// own fixed size (see .symlist .fig in studio.css): a live price then lays
// out that box alone, not the row around it.
export function QuoteCells({ q }: { q: { px: number; chg: number } | undefined }) {
  return (
    <>
      <span class="px">
        <span class="fig">{q ? priceText(q.px) : ""}</span>
      </span>
      <span class={`chg ${q ? changeClass(q.chg) : ""}`}>
        <span class="fig">{q ? changeText(q.chg) : ""}</span>
      </span>
    </>
  );
}
