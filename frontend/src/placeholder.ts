// A stand-in page: it names its window, says that it is a placeholder, and
// shows one bound call's round trip and the last event, so that the bridge
// can be seen working before the real page exists.
import { call, on, windowName } from "./bridge";

function line(parent: HTMLElement, id: string, label: string): HTMLElement {
  const row = document.createElement("div");
  row.className = `row row-${id}`;
  const key = document.createElement("span");
  key.className = "key";
  key.textContent = label;
  const value = document.createElement("span");
  value.id = id;
  row.append(key, value);
  parent.append(row);
  return value;
}

// Shows a short form of a JSON value: text from outside always as text.
function brief(value: unknown): string {
  const text = JSON.stringify(value) ?? "null";
  return text.length > 160 ? `${text.slice(0, 157)}…` : text;
}

// compact puts everything on one line, for the 30-pixel bar windows.
export function showPlaceholder(page: string, options: { probe?: string; compact?: boolean } = {}): void {
  const probe = options.probe ?? "Settings";
  const body = document.body;
  body.classList.add("placeholder");
  if (options.compact) body.classList.add("compact");
  body.dataset.state = "calling";
  const box = document.createElement("main");
  const title = document.createElement("h1");
  title.textContent = `${page} · window "${windowName()}" · placeholder`;
  const note = document.createElement("p");
  note.textContent = "This page is a placeholder until the real one is built.";
  box.append(title, note);
  const window = line(box, "window", "window");
  window.textContent = windowName();
  const result = line(box, "result", probe);
  result.textContent = "calling…";
  const event = line(box, "event", "last event");
  event.textContent = "none yet";
  body.append(box);

  on("settings", (data) => {
    event.textContent = `settings ${brief(data)}`;
    body.dataset.event = "settings";
  });

  call(probe).then(
    (value) => {
      result.textContent = brief(value);
      body.dataset.state = "ready";
    },
    (error: unknown) => {
      result.textContent = `error: ${String(error)}`;
      body.dataset.state = "error";
    },
  );
}
