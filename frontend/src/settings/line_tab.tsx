// A line tab: the line's title, the card of the deck on it and the live
// preview (these stay at the top), then every row of the line's look.
import type { JSX } from "preact";
import type { LineInfo } from "../style/records";
import {
  BACKGROUNDS,
  CHANGE_FORMATS,
  COLOUR_SCHEMES,
  EXTRA_BACKGROUNDS,
  FONTS,
  FONT_SIZES,
  SPEEDS,
  TEXT_COLOURS,
  bgColour,
  fontStack,
  textColour,
} from "../style/vocab";
import { ColourPicker, CopyButton, Row, Segmented, Slider } from "./controls";
import { fallbackNote, usedName } from "./fonts";
import {
  GAP,
  ICON,
  LABEL,
  LINES,
  MOTION,
  OWN_COLOUR_START,
  ROWS,
  SHOW,
  type SegmentRow,
  backgroundGroups,
  colourName,
  deckCard,
  deckOn,
  layoutLineOf,
  lineLabel,
  restoreSteps,
  selected,
  styleOfLine,
  textGroups,
} from "./model";
import type { PageApi } from "./page_api";
import { Preview } from "./preview";
import { Sketch, type SketchKind } from "./sketches";

// "market" and "greenup" draw alike today; what differs is what each one
// promises.
const COLOUR_NOTE = (
  <>
    <p>Market convention: the colours crypto and US markets show prices in — rises green, falls red.</p>
    <p>Green up: the same green rises and red falls, kept as your own choice for every line. Red up: rises red and falls blue, as Korean markets show them.</p>
  </>
);

function DeckCardView({ info, api }: { info: LineInfo | null; api: PageApi }) {
  const card = deckCard(info);
  return (
    <div class={`deck${info ? "" : " empty"}`} data-kind={info ? String(info.kind ?? "") : "none"}>
      <div class="deck-main">
        {card.tag && <div class="deck-tag">{card.tag}</div>}
        <div class="deck-name">{card.name}</div>
        {(card.syms.length > 0 || card.more) && (
          <div class="deck-syms">
            {card.syms.map((sym, i) => (
              <span class="deck-sym" key={i}>
                {sym}
              </span>
            ))}
            {card.more && <span class="deck-more">{card.more}</span>}
          </div>
        )}
        <p class="deck-text">{card.text}</p>
      </div>
      {card.count && (
        <div class="deck-side">
          <div class="deck-count">{card.count}</div>
          <div class="deck-unit">{card.unit}</div>
          <div class="deck-mark">{card.mark}</div>
        </div>
      )}
      {card.studioButton && (
        <button type="button" class="plain deck-studio" onClick={() => api.run("OpenStudio")}>
          Open the studio
        </button>
      )}
    </div>
  );
}

export function LineTab({ api, n }: { api: PageApi; n: number }) {
  const s = api.state.settings;
  const style = styleOfLine(s, n);
  const deck = deckOn(api.state.layout, n);
  const info: LineInfo = deck ?? { name: lineLabel(n), kind: "crypto", sub: "", keys: [], sty: n - 1 };
  const set = (key: string, value: string) => void api.set(n, key, value);
  const seg = (row: SegmentRow, note: string, sketch?: SketchKind) => {
    const value = selected(row, style[row.key as keyof typeof style]);
    return (
      <Row title={row.title} note={note} name={row.key} sketch={sketch && <Sketch kind={sketch} value={value} />}>
        {(id) => <Segmented labelledBy={id} choices={row.choices} value={value} onPick={(v) => set(row.key, v)} />}
      </Row>
    );
  };
  const fonts = api.state.fonts;
  const fontLabel = (value: string): JSX.CSSProperties => ({ fontFamily: fontStack(value) });
  const picker = (key: "bg" | "text", title: string, note: string) => {
    const id = `${key}-${n}`;
    const value = style[key];
    return (
      <Row title={title} note={note} name={key}>
        {(labelledBy) => (
          <ColourPicker
            id={id}
            labelledBy={labelledBy}
            value={value}
            colour={key === "bg" ? bgColour(value) : textColour(value)}
            name={key === "bg" ? colourName(BACKGROUNDS, value, EXTRA_BACKGROUNDS) : colourName(TEXT_COLOURS, value)}
            groups={key === "bg" ? backgroundGroups() : textGroups()}
            open={api.popup === id}
            ownStart={OWN_COLOUR_START}
            onOpen={(open) => api.setPopup(open ? id : "")}
            onPick={(v) => set(key, v)}
          />
        )}
      </Row>
    );
  };

  // Resetting throws the whole look away at once, so it can be undone: the
  // old look comes back key by key through Set.
  const reset = async () => {
    const before = style;
    if (!(await api.setWith("ResetLine", n))) return;
    api.offer(`${lineLabel(n)} has the default look again.`, "Undo", () => {
      void (async () => {
        for (const [key, value] of restoreSteps(before)) if (!(await api.set(n, key, value))) return;
      })();
    });
  };

  return (
    <section class="tab line-tab" aria-labelledby="tab-title" data-line={n}>
      <div class="line-head">
        <h1 id="tab-title">{lineLabel(n)}</h1>
        <DeckCardView info={deck} api={api} />
        <Preview key={`${n}:${String(info.kind)}`} info={info} style={style} line={layoutLineOf(api.state.layout, n)} api={api} />
      </div>

      <Row title="Font" name="font" note={fallbackNote(fonts) || "The typeface of the line."}>
        {(id) => (
          <Segmented
            labelledBy={id}
            choices={FONTS}
            value={FONTS.some((f) => f.value === style.font) ? style.font : FONTS[0].value}
            onPick={(v) => set("font", v)}
            labelStyle={(c) => fontLabel(c.value)}
            extra={(c) => {
              const use = fonts.find((f) => f.value === c.value);
              return use?.fallback ? <span class="fallback">{`shows as ${usedName(use)}`}</span> : null;
            }}
          />
        )}
      </Row>
      <Row title="Size" name="size" note="Font size in pixels; the line's height follows.">
        {(id) => (
          <Segmented
            labelledBy={id}
            choices={FONT_SIZES.map((px) => ({ value: String(px), label: String(px) }))}
            value={String(style.size)}
            onPick={(v) => set("size", v)}
          />
        )}
      </Row>
      {seg(ROWS, "One row, or symbol above price and change.", "rows")}
      {seg(ICON, "Coin marks: Auto shows them on two-row lines.")}
      {seg(SHOW, "The short symbol or the full name.")}
      {seg(MOTION, "Scroll past, turn pages, or hold the first page still.", "motion")}
      <Row title="Speed" name="speed" note="How fast the line moves; a page turns sooner at higher speeds.">
        {(id) => <Segmented labelledBy={id} choices={SPEEDS} value={selected({ key: "speed", title: "", choices: SPEEDS, empty: "1x" }, style.speed)} onPick={(v) => set("speed", v)} />}
      </Row>
      {picker("bg", "Background", "The line's colour behind the quotes.")}
      <Row title="Background opacity" name="alpha" note="Let what lies under the bar show through.">
        {(id) => <Slider labelledBy={id} min={40} max={100} step={5} value={style.alpha || 100} unit="%" onCommit={(v) => set("alpha", String(v))} />}
      </Row>
      {picker("text", "Text colour", "The colour of symbols and, mixed with the background, of prices.")}
      <Row title="Change shown as" name="change" note="How the change since the day's open is written.">
        {(id) => (
          <Segmented
            labelledBy={id}
            choices={CHANGE_FORMATS}
            value={selected({ key: "change", title: "", choices: CHANGE_FORMATS, empty: "pct" }, style.change)}
            onPick={(v) => set("change", v)}
          />
        )}
      </Row>
      {seg(GAP, "Room between the symbols.")}
      {seg(LABEL, "The box with the line's name at its start.", "label")}
      <Row title="Up / down colour" name="color" note={COLOUR_NOTE}>
        {(id) => (
          <Segmented
            labelledBy={id}
            choices={COLOUR_SCHEMES}
            value={selected({ key: "color", title: "", choices: COLOUR_SCHEMES, empty: "market" }, style.color)}
            onPick={(v) => set("color", v)}
          />
        )}
      </Row>
      <Row title="Copy or reset" name="copy" note="Give another line this look, or go back to the default look.">
        {() => (
          <div class="inline wrap">
            {LINES.filter((m) => m !== n).map((m) => (
              <CopyButton key={m} label={`Copy to ${lineLabel(m)}`} onCopy={() => api.setWith("CopyStyle", n, m)} />
            ))}
            <button type="button" class="plain" onClick={() => void reset()}>
              Reset to defaults
            </button>
          </div>
        )}
      </Row>
    </section>
  );
}
