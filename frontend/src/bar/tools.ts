// The tool panel at the handle end of the first bar: settings and studio
// buttons and the grip that the back end drags the bar by. The panel is 72
// pixels wide (50 for the buttons, 22 for the grip at the outer edge), the
// zones where the bar takes the mouse even when it lets clicks through.
// While clicks pass through, the first rest of the pointer on the panel
// shows, once, how to take the mouse.
export interface Tools {
  el: HTMLElement;
}

export interface ToolActions {
  settings: () => void;
  studio: () => void;
  // The one-time hint: its text when it is still to be shown now (clicks
  // pass through and it was never shown), else null; and that it was shown.
  hint?: () => string | null;
  hintShown?: () => void;
}

// How long the pointer rests before the hint shows, and how long it stays.
export const HINT_REST_MS = 600;
export const HINT_SHOW_MS = 7000;
const GRIP_TIP = "Drag up or down to move the bar";

const SVG = "http://www.w3.org/2000/svg";

function icon(paths: string[]): SVGSVGElement {
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  for (const d of paths) {
    const p = document.createElementNS(SVG, "path");
    p.setAttribute("d", d);
    svg.append(p);
  }
  return svg;
}

const GEAR = [
  "M12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z",
  "M19.4 13a7.6 7.6 0 0 0 0-2l2.1-1.6-2-3.5-2.5 1a7.4 7.4 0 0 0-1.7-1L15 3.3h-4l-.4 2.6a7.4 7.4 0 0 0-1.7 1l-2.5-1-2 3.5L6.5 11a7.6 7.6 0 0 0 0 2l-2.1 1.6 2 3.5 2.5-1a7.4 7.4 0 0 0 1.7 1l.4 2.6h4l.4-2.6a7.4 7.4 0 0 0 1.7-1l2.5 1 2-3.5z",
];
const DECKS = ["M4 5h16v4H4z", "M4 11h16v4H4z", "M4 17h10v3H4z"];

function button(cls: string, tip: string, paths: string[], onClick: () => void): HTMLButtonElement {
  const b = document.createElement("button");
  b.type = "button";
  b.className = cls;
  b.title = tip;
  b.setAttribute("aria-label", tip);
  b.append(icon(paths));
  b.addEventListener("click", onClick);
  return b;
}

export function buildTools(actions: ToolActions): Tools {
  const el = document.createElement("aside");
  el.className = "tools";
  const buttons = document.createElement("div");
  buttons.className = "buttons";
  buttons.append(
    button("settings", "Settings", GEAR, actions.settings),
    button("studio", "Studio — build decks and put them on the bar", DECKS, actions.studio),
  );
  const grip = document.createElement("div");
  grip.className = "grip";
  grip.title = GRIP_TIP;
  grip.setAttribute("aria-label", GRIP_TIP);
  for (let i = 0; i < 6; i++) grip.append(document.createElement("i"));
  // The back end moves the bar; the page only shows that a drag is on. The
  // tooltip goes with the press and comes back only once the pointer has
  // left the grip after the drag, so it never hangs over the moved bar.
  let dragging = false;
  grip.addEventListener("mousedown", (e) => {
    if (e.button !== 0) return;
    dragging = true;
    grip.removeAttribute("title");
    document.body.classList.add("dragging");
  });
  const endDrag = () => {
    dragging = false;
    document.body.classList.remove("dragging");
  };
  window.addEventListener("mouseup", endDrag);
  window.addEventListener("blur", endDrag);
  grip.addEventListener("mouseleave", () => {
    if (!dragging) grip.title = GRIP_TIP;
  });

  // The one-time hint, in the bar itself beside the panel.
  const hint = document.createElement("div");
  hint.className = "tools-hint";
  hint.setAttribute("role", "status");
  hint.hidden = true;
  let rest: ReturnType<typeof setTimeout> | null = null;
  let hide: ReturnType<typeof setTimeout> | null = null;
  el.addEventListener("mouseenter", () => {
    if (rest || !hint.hidden) return;
    rest = setTimeout(() => {
      rest = null;
      const text = actions.hint?.();
      if (!text) return;
      hint.textContent = text;
      hint.hidden = false;
      actions.hintShown?.();
      hide = setTimeout(() => (hint.hidden = true), HINT_SHOW_MS);
    }, HINT_REST_MS);
  });
  el.addEventListener("mouseleave", () => {
    if (rest) clearTimeout(rest);
    rest = null;
  });
  hint.addEventListener("click", () => {
    if (hide) clearTimeout(hide);
    hint.hidden = true;
  });
  el.append(buttons, grip, hint);
  return { el };
}
