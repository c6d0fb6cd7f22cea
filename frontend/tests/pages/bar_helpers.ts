// Shared steps of the page tests: opening a page as a given window, calling
// through its bridge, publishing decks, and waiting for the studio's mirror.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import type { Browser, Harness } from "./harness";

export async function openAs(
  browser: Browser,
  harness: Harness,
  path: string,
  size: { width: number; height: number },
): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize(size);
  await page.goto(harness.url + path);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  return page;
}

// Calls a bound operation through the page's own bridge; throws its error.
export function call<T = unknown>(page: Page, name: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([n, a]) => {
      const b = (window as unknown as { tickwellBridge: { call(n: string, ...a: unknown[]): Promise<unknown> } })
        .tickwellBridge;
      return b.call(n as string, ...(a as unknown[]));
    },
    [name, args] as const,
  ) as Promise<T>;
}

// Runs the studio page's mirror pass now, after any pass under way: once it
// resolves, the back end holds the document and lines the page shows.
export function mirrored(page: Page): Promise<void> {
  return page.evaluate(() => (window as unknown as { tickwellStudio: { flush(): Promise<void> } }).tickwellStudio.flush());
}

export function emit(page: Page, event: string, data: unknown, window?: string): Promise<unknown> {
  return window === undefined ? call(page, "harness.emit", event, data) : call(page, "harness.emit", event, data, window);
}

// A crypto deck on a slot, with hand-picked coins.
export function cryptoDeck(slot: number, name: string, syms: string[]) {
  return { line: slot, name, mk: "CR", syms, parts: [], names: {}, alerts: [], both: false };
}

export const MAJORS = ["BTC", "ETH", "SOL", "XRP", "BNB", "DOGE", "ADA", "LINK"];
export const THREE_DECKS = [
  cryptoDeck(1, "Majors", MAJORS),
  cryptoDeck(2, "Second", ["ETH", "AVAX", "DOT", "LINK"]),
  cryptoDeck(3, "Third", ["DOGE", "ADA", "SOL"]),
];

// The names on the label boxes of a page's lines, in order.
export function lineNames(page: Page): Promise<string[]> {
  return page.$$eval(".line .label .name", (els) => els.map((e) => e.textContent ?? ""));
}

export interface ScrollState {
  time: number;
  cycle: number;
  running: boolean;
  groupW: number;
  stripW: number;
  // The time (epoch milliseconds) the scroll time belongs to.
  now: number;
}

// The scroll motion of the page's line at a 0-based position.
export function scrollState(page: Page, index: number): Promise<ScrollState | null> {
  return page.evaluate((i) => {
    type Line = { scrollState(): { time: number; cycle: number; running: boolean; now: number } | null };
    const state = (window as unknown as { tickwellBar: { lines: Line[] } }).tickwellBar.lines[i]?.scrollState();
    const line = document.querySelectorAll<HTMLElement>(".line")[i];
    const group = line?.querySelector<HTMLElement>(".track .group");
    if (!state || !line || !group) return null;
    return {
      ...state,
      groupW: group.getBoundingClientRect().width,
      stripW: line.querySelector<HTMLElement>(".strip")!.getBoundingClientRect().width,
    };
  }, index);
}

export interface LineInfo {
  name: string;
  kind: string;
  keys: string[];
  src: number;
  bar: number;
  pins?: string[];
}

// The layout's line of that name once it holds quotes.
export async function waitForLine(page: Page, name: string, timeout = 15000): Promise<LineInfo> {
  let found: LineInfo | undefined;
  await expect
    .poll(
      async () => {
        found = (await call<LineInfo[]>(page, "Layout")).find((l) => l.name === name && l.keys.length > 0);
        return found !== undefined;
      },
      { timeout },
    )
    .toBe(true);
  return found!;
}
