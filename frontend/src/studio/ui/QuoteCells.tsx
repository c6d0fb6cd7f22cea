import { changeClass, changeText, priceText } from "../format";
import { isSample } from "./SourceNotes";

export const SAMPLE_TITLE = "Sample figure — no live data for it yet";

// A price and its change in a symbol list row, each text in a box of its
// own fixed size (see .symlist .fig in studio.css): a live price then lays
// out that box alone, not the row around it. A sample is marked as one.
export function QuoteCells({ q }: { q: { px: number; chg: number; live?: boolean } | undefined }) {
  const sample = isSample(q);
  return (
    <>
      <span class={sample ? "px sample" : "px"} title={sample ? SAMPLE_TITLE : undefined}>
        <span class="fig">{q ? priceText(q.px) : ""}</span>
      </span>
      <span class={`chg ${q ? changeClass(q.chg) : ""}`}>
        <span class="fig">{q ? changeText(q.chg) : ""}</span>
      </span>
    </>
  );
}
