// The settings page's controls: a row (title, explanation, control and an
// optional sketch), segmented buttons, a slider, a colour picker with its
// pop-up. Every control is a real button, input or select with a label, so
// it is reachable by keyboard and named for screen readers.
import type { ComponentChildren, JSX } from "preact";
import { useEffect, useId, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Choice, ColourChoice } from "../style/vocab";
import type { ColourGroup } from "./model";

export function Row(props: {
  title: string;
  note?: ComponentChildren;
  sketch?: ComponentChildren;
  dim?: boolean;
  // Where the row's control goes; given the id of the row's title.
  children?: (titleId: string) => ComponentChildren;
  name?: string;
}) {
  const id = useId();
  return (
    <div class={`row${props.dim ? " dim" : ""}`} data-row={props.name ?? props.title}>
      <div class="row-text">
        <div class="row-title" id={id}>
          {props.title}
        </div>
        {props.note !== undefined && <div class="row-note">{props.note}</div>}
        {props.children && <div class="row-control">{props.children(id)}</div>}
      </div>
      {props.sketch && (
        <div class="row-sketch" aria-hidden="true">
          {props.sketch}
        </div>
      )}
    </div>
  );
}

// One button per value; the current one is lit (aria-pressed).
export function Segmented(props: {
  labelledBy: string;
  choices: readonly Choice[];
  value: string;
  onPick?: (value: string) => void;
  disabled?: boolean;
  // Draws a label in its own look (the font row).
  labelStyle?: (choice: Choice) => JSX.CSSProperties | undefined;
  extra?: (choice: Choice) => ComponentChildren;
}) {
  return (
    <div class="seg" role="group" aria-labelledby={props.labelledBy}>
      {props.choices.map((choice) => (
        <button
          type="button"
          key={choice.value}
          class={choice.value === props.value ? "on" : ""}
          aria-pressed={choice.value === props.value}
          disabled={props.disabled}
          data-value={choice.value}
          onClick={() => props.onPick?.(choice.value)}
        >
          <span style={props.labelStyle?.(choice)}>{choice.label}</span>
          {props.extra?.(choice)}
        </button>
      ))}
    </div>
  );
}

// A range slider whose value and unit follow while dragging; onCommit runs
// when it is let go (or on each key press, which ends its own change).
export function Slider(props: {
  labelledBy: string;
  min: number;
  max: number;
  step: number;
  value: number;
  unit: string;
  onCommit: (value: number) => void;
}) {
  const [live, setLive] = useState<number | null>(null);
  const shown = live ?? props.value;
  return (
    <div class="slider">
      <input
        type="range"
        min={props.min}
        max={props.max}
        step={props.step}
        value={shown}
        aria-labelledby={props.labelledBy}
        aria-valuetext={`${shown}${props.unit}`}
        onInput={(e) => setLive(Number((e.currentTarget as HTMLInputElement).value))}
        onChange={(e) => {
          const v = Number((e.currentTarget as HTMLInputElement).value);
          setLive(null);
          props.onCommit(v);
        }}
      />
      <output class="slider-value">{`${shown}${props.unit}`}</output>
    </div>
  );
}

export function Swatch(props: { colour: string }) {
  return <span class="swatch" style={{ background: props.colour }} aria-hidden="true" />;
}

// Opens the pop-up where it fits: below its button, else above it, else on
// the roomier side with a scroll of its own. The room is what the window
// shows of the scrolling content, less anything that stays stuck over it
// (a line tab's head).
const POPUP_GAP = 4;
const POPUP_MARGIN = 8;
export function placePopup(popup: HTMLElement, anchor: HTMLElement): void {
  popup.classList.remove("up");
  popup.style.maxHeight = "";
  const scroller = anchor.closest<HTMLElement>(".content");
  const frame = scroller?.getBoundingClientRect();
  let top = Math.max(0, frame?.top ?? 0);
  const bottom = Math.min(window.innerHeight, frame?.bottom ?? window.innerHeight);
  const head = scroller?.querySelector<HTMLElement>(".line-head");
  if (head) top = Math.max(top, head.getBoundingClientRect().bottom);
  const at = anchor.getBoundingClientRect();
  const below = bottom - at.bottom - POPUP_GAP - POPUP_MARGIN;
  const above = at.top - top - POPUP_GAP - POPUP_MARGIN;
  const height = popup.getBoundingClientRect().height;
  if (height <= below) return;
  const up = height <= above || above > below;
  popup.classList.toggle("up", up);
  const room = up ? above : below;
  if (height > room) popup.style.maxHeight = `${Math.max(80, Math.floor(room))}px`;
}

// A colour button and its pop-up of chips. The pop-up's open state belongs
// to the page (only one is open at a time, and a tab change closes it).
export function ColourPicker(props: {
  id: string;
  labelledBy: string;
  value: string;
  colour: string;
  name: string;
  groups: readonly ColourGroup[];
  open: boolean;
  ownStart: string;
  onOpen: (open: boolean) => void;
  onPick: (value: string) => void;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const own = useRef<HTMLInputElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const popId = useId();
  const isOwn = props.value.startsWith("#");

  // On opening, focus goes to the current chip (or the first one), with the
  // render itself, so a key pressed at once already reaches the pop-up.
  useLayoutEffect(() => {
    if (!props.open) return;
    if (pop.current && button.current) placePopup(pop.current, button.current);
    const at = pop.current?.querySelector<HTMLButtonElement>("button.current") ?? pop.current?.querySelector("button");
    at?.focus({ preventScroll: true });
  }, [props.open]);

  const close = () => {
    props.onOpen(false);
    button.current?.focus();
  };
  const chip = (row: ColourChoice) => (
    <button
      type="button"
      key={row.value}
      class={`chip${row.value === props.value ? " current" : ""}`}
      style={{ background: row.colour }}
      title={row.label}
      aria-label={row.label}
      aria-pressed={row.value === props.value}
      data-value={row.value}
      onClick={() => {
        props.onPick(row.value);
        close();
      }}
    />
  );
  return (
    <div class="colour" data-picker={props.id}>
      <button
        type="button"
        ref={button}
        class="colour-button"
        aria-haspopup="true"
        aria-expanded={props.open}
        aria-controls={popId}
        aria-labelledby={`${props.labelledBy} ${popId}-name`}
        onClick={() => props.onOpen(!props.open)}
      >
        <Swatch colour={props.colour} />
        <span class="colour-name" id={`${popId}-name`}>
          {props.name}
        </span>
        <span aria-hidden="true">▾</span>
      </button>
      {props.open && (
        <div
          class="popup"
          id={popId}
          ref={pop}
          role="dialog"
          aria-labelledby={props.labelledBy}
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.stopPropagation();
              close();
            }
          }}
        >
          {props.groups.map((g) => (
            <div class="chip-group" role="group" aria-label={g.name} key={g.name}>
              {g.choices.map(chip)}
            </div>
          ))}
          <div class="chip-group">
            <button
              type="button"
              class={`chip own${isOwn ? " current" : ""}`}
              title="My own colour…"
              aria-label="My own colour…"
              onClick={() => {
                const input = own.current;
                if (!input) return;
                input.value = props.ownStart.toLowerCase();
                input.click();
              }}
            >
              +
            </button>
            <input
              ref={own}
              class="own-input"
              type="color"
              tabIndex={-1}
              aria-hidden="true"
              onChange={(e) => {
                props.onPick((e.currentTarget as HTMLInputElement).value.toUpperCase());
                close();
              }}
            />
          </div>
        </div>
      )}
    </div>
  );
}

// A button that reads "Copied ✓" for a moment after it was used.
export function CopyButton(props: { label: string; onCopy: () => Promise<boolean> }) {
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  return (
    <button
      type="button"
      class="plain"
      onClick={async () => {
        if (!(await props.onCopy())) return;
        setDone(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setDone(false), 900);
      }}
    >
      {done ? "Copied ✓" : props.label}
    </button>
  );
}
