// Draggable dividers between the columns and inside the deck column. They
// set CSS variables on the page; a double click resets, and arrow keys move
// them for people without a pointer.
export type DividerKind = "c1" | "c2" | "c4" | "split";

interface Bounds {
  min: number;
  max: number;
  def: number;
  vertical: boolean; // the divider moves left and right
  sign: 1 | -1; // dragging right (down) grows (+1) or shrinks (-1) the size
  label: string;
}

export const DIVIDERS: Readonly<Record<DividerKind, Bounds>> = {
  c1: { min: 220, max: 620, def: 280, vertical: true, sign: 1, label: "Width of the components column" },
  c2: { min: 320, max: 900, def: 380, vertical: true, sign: 1, label: "Width of the set-up column" },
  c4: { min: 220, max: 620, def: 340, vertical: true, sign: -1, label: "Width of the ticker column" },
  split: { min: 120, max: 1200, def: 560, vertical: false, sign: 1, label: "Height of the deck card" },
};

const sizes: Partial<Record<DividerKind, number>> = {};

export function sizeOf(kind: DividerKind): number {
  return sizes[kind] ?? DIVIDERS[kind].def;
}

// The deck card's part of the deck column fits its content up to the
// default height until the user drags it; from then on it keeps their size.
function splitRow(): string {
  const px = sizes.split;
  return px === undefined ? `fit-content(${DIVIDERS.split.def}px)` : `minmax(${DIVIDERS.split.min}px, ${px}px)`;
}

function apply(kind: DividerKind, px: number | undefined): void {
  if (px === undefined) delete sizes[kind];
  else sizes[kind] = px;
  document.documentElement.style.setProperty(`--${kind}`, `${sizeOf(kind)}px`);
  if (kind === "split") document.documentElement.style.setProperty("--split-row", splitRow());
}

// The size a divider stands at now: the one set, or as laid out.
function currentSize(kind: DividerKind): number {
  if (kind !== "split" || sizes.split !== undefined) return sizeOf(kind);
  const top = document.querySelector(".deck-top");
  return top ? top.getBoundingClientRect().height : sizeOf(kind);
}

export function applyAll(): void {
  for (const k of Object.keys(DIVIDERS) as DividerKind[]) apply(k, sizes[k]);
}

const clamp = (b: Bounds, v: number) => Math.min(b.max, Math.max(b.min, Math.round(v)));

export function Divider({ kind }: { kind: DividerKind }) {
  const b = DIVIDERS[kind];
  const onPointerDown = (e: PointerEvent) => {
    const el = e.currentTarget as HTMLElement;
    el.setPointerCapture(e.pointerId);
    const start = b.vertical ? e.clientX : e.clientY;
    const from = currentSize(kind);
    const move = (m: PointerEvent) => apply(kind, clamp(b, from + b.sign * ((b.vertical ? m.clientX : m.clientY) - start)));
    const up = () => {
      el.removeEventListener("pointermove", move);
      el.removeEventListener("pointerup", up);
      el.removeEventListener("pointercancel", up);
    };
    el.addEventListener("pointermove", move);
    el.addEventListener("pointerup", up);
    el.addEventListener("pointercancel", up);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const step = e.shiftKey ? 40 : 10;
    const grow: Record<string, number> = b.vertical ? { ArrowRight: 1, ArrowLeft: -1 } : { ArrowDown: 1, ArrowUp: -1 };
    const d = grow[e.key];
    if (d) {
      e.preventDefault();
      apply(kind, clamp(b, currentSize(kind) + b.sign * d * step));
    } else if (e.key === "Home" || e.key === "Enter") {
      apply(kind, undefined);
    }
  };
  return (
    <div
      class={`divider ${b.vertical ? "v" : "h"} d-${kind}`}
      role="separator"
      aria-orientation={b.vertical ? "vertical" : "horizontal"}
      aria-label={`${b.label} — drag, or use the arrow keys; double-click resets`}
      aria-valuemin={b.min}
      aria-valuemax={b.max}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onDblClick={() => apply(kind, undefined)}
      onKeyDown={onKeyDown}
    />
  );
}
