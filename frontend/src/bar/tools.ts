// The tool panel at the handle end of the first bar: settings and studio
// buttons and the grip that the back end drags the bar by. The panel is 58
// pixels wide (36 for the buttons, 22 for the grip at the outer edge), the
// zones where the bar takes the mouse even when it lets clicks through.
export interface Tools {
  el: HTMLElement;
}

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

export function buildTools(actions: { settings: () => void; studio: () => void }): Tools {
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
  grip.title = "Drag up or down to move the bar";
  for (let i = 0; i < 6; i++) grip.append(document.createElement("i"));
  // The back end moves the bar; the page only shows that a drag is on.
  grip.addEventListener("mousedown", (e) => {
    if (e.button !== 0) return;
    document.body.classList.add("dragging");
  });
  window.addEventListener("mouseup", () => document.body.classList.remove("dragging"));
  window.addEventListener("blur", () => document.body.classList.remove("dragging"));
  el.append(buttons, grip);
  return { el };
}
