// Small line drawings beside some rows: a sketched screen showing the
// chosen option. Decoration only (the row's buttons say the same in words).
import type { ComponentChildren } from "preact";

const W = 96;
const H = 60;

function Frame(props: { children: ComponentChildren; sketch: string; value: string }) {
  return (
    <svg class="sketch" viewBox={`0 0 ${W} ${H}`} width={W} height={H} data-sketch={props.sketch} data-value={props.value}>
      {props.children}
    </svg>
  );
}

// A screen: the outline with a stand.
function Screen(props: { x?: number; w?: number }) {
  const x = props.x ?? 8;
  const w = props.w ?? 80;
  return (
    <g class="screen">
      <rect x={x} y={4} width={w} height={46} rx={3} />
      <path d={`M${x + w / 2 - 8} 56h16M${x + w / 2} 50v6`} />
    </g>
  );
}

function Bar(props: { x?: number; y: number; w?: number; h?: number; dashed?: boolean }) {
  return (
    <rect
      class={`bar${props.dashed ? " dashed" : ""}`}
      x={props.x ?? 10}
      y={props.y}
      width={props.w ?? 76}
      height={props.h ?? 6}
      rx={1}
    />
  );
}

function Win(props: { x: number; y: number; w: number; h: number }) {
  return <rect class="win" x={props.x} y={props.y} width={props.w} height={props.h} rx={2} />;
}

function Cursor(props: { x: number; y: number }) {
  return <path class="cursor" d={`M${props.x} ${props.y}l0 11 3-3 2.5 5 2-1-2.5-5 4 0z`} />;
}

export type SketchKind =
  | "position"
  | "space"
  | "handle"
  | "mouse"
  | "monitor"
  | "span"
  | "fullHide"
  | "autoHide"
  | "mark"
  | "rows"
  | "motion"
  | "label";

export function Sketch(props: { kind: SketchKind; value: string }) {
  const v = props.value;
  const frame = (children: ComponentChildren) => (
    <Frame sketch={props.kind} value={v}>
      {children}
    </Frame>
  );
  switch (props.kind) {
    case "position":
      return frame(
        <>
          <Screen />
          <Bar y={v === "bottom" ? 42 : v === "free" ? 22 : 6} />
          {v === "free" && <path class="arrow" d="M48 14v4M48 32v4M45 16l3-3 3 3M45 34l3 3 3-3" />}
        </>,
      );
    case "space":
      return frame(
        <>
          <Screen />
          {v === "float" ? <Win x={14} y={6} w={64} h={38} /> : <Win x={14} y={14} w={64} h={32} />}
          <Bar y={6} />
        </>,
      );
    case "handle":
      return frame(
        <>
          <Screen />
          <Bar y={6} />
          <rect class="accent" x={v === "left" ? 10 : 76} y={6} width={10} height={6} rx={1} />
        </>,
      );
    case "mouse":
      return frame(
        <>
          <Screen />
          <Win x={14} y={14} w={64} h={30} />
          <Bar y={6} />
          {v === "take" ? (
            <>
              <rect class="accent" x={38} y={6} width={20} height={6} rx={1} />
              <Cursor x={46} y={8} />
            </>
          ) : (
            <>
              <path class="arrow" d="M46 4v18" />
              <Cursor x={46} y={20} />
            </>
          )}
        </>,
      );
    case "monitor":
    case "span": {
      const join = props.kind === "span" && v === "join";
      const second = props.kind === "monitor" && v !== "0" && v !== "1";
      return frame(
        <>
          <Screen x={4} w={42} />
          <Screen x={50} w={42} />
          {(join || !second) && <Bar x={6} y={6} w={38} />}
          {(join || second) && <Bar x={52} y={6} w={38} />}
        </>,
      );
    }
    case "fullHide":
      return frame(
        <>
          <Screen />
          <rect class="win full" x={9} y={5} width={78} height={44} />
          {v === "off" && <Bar y={6} />}
        </>,
      );
    case "autoHide":
      return frame(
        <>
          <Screen />
          <Bar y={6} dashed={v === "on"} />
          {v === "on" && <Cursor x={60} y={5} />}
        </>,
      );
    case "mark":
      return frame(
        <>
          <text class="sample" x={20} y={34}>
            BTC
          </text>
          {v !== "0" && <rect class="accent" x={20} y={38} width={30} height={2} />}
        </>,
      );
    case "rows":
      return frame(
        <>
          <Screen />
          <Bar y={6} h={v === "2" ? 12 : 6} />
          <path class="ink" d={v === "2" ? "M14 10h10M30 10h10M14 15h8M30 15h8" : "M14 9h8M26 9h8M38 9h8"} />
        </>,
      );
    case "motion":
      return frame(
        <>
          <Screen />
          <Bar y={6} />
          {v === "scroll" && <path class="arrow" d="M64 24H32M36 20l-4 4 4 4" />}
          {v === "page" && <path class="arrow" d="M30 20h12v10H30zM54 20h12v10H54zM44 25h8" />}
          {v === "still" && <path class="arrow" d="M40 20h16v10H40z" />}
        </>,
      );
    case "label":
      return frame(
        <>
          <Screen />
          <Bar y={6} />
          {v !== "hide" && <rect class="accent" x={10} y={6} width={18} height={6} rx={1} />}
        </>,
      );
  }
}
