// Small labelled controls shared by the studio's views. Every control has a
// visible or accessible label; options that are not live yet show " · later"
// with their reason as a tooltip and cannot be chosen.
import type { ComponentChildren } from "preact";
import type { Choice } from "../vocab";

export interface Opt {
  value: string;
  label: string;
  later?: string;
}

export const opts = (values: readonly string[]): Opt[] => values.map((v) => ({ value: v, label: v }));
export const choiceOpts = (choices: readonly Choice[]): Opt[] => choices.map((c) => ({ value: c.id, label: c.label, later: c.later }));

const fieldClass = (p: { hideLabel?: boolean; wide?: boolean }) => `field${p.hideLabel ? " bare" : ""}${p.wide ? " wide" : ""}`;

export function Select(props: {
  label: string;
  value: string;
  options: readonly Opt[];
  onChange(value: string): void;
  id?: string;
  hideLabel?: boolean;
  disabled?: boolean;
  groups?: readonly { label: string; options: readonly Opt[] }[];
  wide?: boolean; // takes a whole row of a form grid
}) {
  const option = (o: Opt) => (
    <option key={o.value} value={o.value} disabled={!!o.later} title={o.later}>
      {o.label + (o.later ? " · later" : "")}
    </option>
  );
  const known = props.options.some((o) => o.value === props.value) || props.groups?.some((g) => g.options.some((o) => o.value === props.value));
  return (
    <label class={fieldClass(props)}>
      <span class={props.hideLabel ? "sr-only" : "field-label"}>{props.label}</span>
      <select
        id={props.id}
        aria-label={props.label}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange((e.currentTarget as HTMLSelectElement).value)}
      >
        {!known && <option value={props.value}>{props.value || "—"}</option>}
        {props.options.map(option)}
        {props.groups?.map((g) => (
          <optgroup key={g.label} label={g.label}>
            {g.options.map(option)}
          </optgroup>
        ))}
      </select>
    </label>
  );
}

export function TextField(props: {
  label: string;
  value: string;
  onInput(value: string): void;
  id?: string;
  placeholder?: string;
  hideLabel?: boolean;
  type?: "text" | "date" | "time" | "password";
  inputMode?: "numeric" | "decimal" | "text";
  onKeyDown?: (e: KeyboardEvent) => void;
  list?: string;
  maxLength?: number;
  activeDescendant?: string; // the highlighted entry of a list the field drives
  wide?: boolean;
}) {
  return (
    <label class={fieldClass(props)}>
      <span class={props.hideLabel ? "sr-only" : "field-label"}>{props.label}</span>
      <input
        id={props.id}
        aria-label={props.label}
        type={props.type ?? "text"}
        value={props.value}
        placeholder={props.placeholder}
        inputMode={props.inputMode}
        list={props.list}
        maxLength={props.maxLength}
        spellcheck={false}
        autocomplete="off"
        aria-activedescendant={props.activeDescendant}
        onInput={(e) => props.onInput((e.currentTarget as HTMLInputElement).value)}
        onKeyDown={props.onKeyDown}
      />
    </label>
  );
}

export function Tabs<T extends string>(props: {
  label: string;
  value: T;
  tabs: readonly { id: T; label: ComponentChildren; title?: string }[];
  onChange(id: T): void;
  extra?: ComponentChildren;
  class?: string;
}) {
  // Arrow keys move between tabs, as in any tab list.
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    const i = props.tabs.findIndex((t) => t.id === props.value);
    const next = props.tabs[(i + (e.key === "ArrowRight" ? 1 : props.tabs.length - 1)) % props.tabs.length];
    if (!next) return;
    e.preventDefault();
    props.onChange(next.id);
    const bar = (e.currentTarget as HTMLElement).closest("[role=tablist]");
    requestAnimationFrame(() => bar?.querySelector<HTMLElement>("[aria-selected=true]")?.focus());
  };
  return (
    <div class={`tabs ${props.class ?? ""}`} role="tablist" aria-label={props.label}>
      {props.tabs.map((t) => (
        <button
          key={t.id}
          type="button"
          role="tab"
          aria-selected={t.id === props.value}
          tabIndex={t.id === props.value ? 0 : -1}
          title={t.title}
          class={t.id === props.value ? "tab on" : "tab"}
          onClick={() => props.onChange(t.id)}
          onKeyDown={onKey}
        >
          {t.label}
        </button>
      ))}
      {props.extra}
    </div>
  );
}

// Opens a context menu from the keyboard as the right click does.
export function isMenuKey(e: KeyboardEvent): boolean {
  return e.key === "ContextMenu" || (e.shiftKey && e.key === "F10");
}

export function menuPosition(e: MouseEvent | KeyboardEvent): { x: number; y: number } {
  if (e instanceof MouseEvent && e.type === "contextmenu" && (e.clientX || e.clientY)) return { x: e.clientX, y: e.clientY };
  const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
  return { x: r.left + 12, y: r.bottom - 4 };
}
