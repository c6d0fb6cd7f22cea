// A bar joined across two monitors: two bar windows, one line running from
// the left window into the right one.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { THREE_DECKS, call, openAs, scrollState } from "./bar_helpers";

let harness: Harness;
let browser: Browser;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080,1920x1080+1920+0"]);
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

const flowsIn = (page: Page) =>
  page.evaluate(() => (window as unknown as { tickwellBar: { flows: number[][] } }).tickwellBar.flows);

// The position on the line's content (modulo one group) that stands at a
// window edge, moved on to a common moment `at` at the line's speed: equal
// on both sides of a seam when the line runs on from one window to the next.
function contentAt(s: { time: number; cycle: number; now: number }, edgeX: number, speed: number, at: number): number {
  const g = (s.cycle / 1000) * speed;
  const offset = ((s.time % s.cycle) / 1000) * speed;
  const moved = ((at - s.now) / 1000) * speed;
  return (((offset + edgeX + moved) % g) + g) % g;
}

describe("a joined bar", () => {
  it("continues each line from one window into the next", async () => {
    const setup = await openAs(browser, harness, "/settings.html?window=settings", { width: 400, height: 300 });
    await call(setup, "StudioPublish", THREE_DECKS);
    await call(setup, "Set", 0, "span", "join");
    await expect.poll(() => call(setup, "SpanInfo", "bar-s1"), { timeout: 5000 }).toEqual([0, 2]);
    expect(await call(setup, "SpanInfo", "bar")).toEqual([1, 2]);

    const left = await openAs(browser, harness, "/?window=bar-s1", { width: 800, height: 90 });
    const right = await openAs(browser, harness, "/?window=bar", { width: 800, height: 90 });
    for (const p of [left, right]) await p.waitForFunction(() => document.querySelectorAll(".line").length === 3);

    // Label box only in the first window, fades only on the outer ends, tools only on "bar".
    expect(await left.locator(".line .label:visible").count()).toBe(3);
    expect(await right.locator(".line .label:visible").count()).toBe(0);
    expect(await left.getAttribute(".line .strip", "class")).toBe("strip fade-l");
    expect(await right.getAttribute(".line .strip", "class")).toBe("strip fade-r");
    expect(await left.locator(".tools").isHidden()).toBe(true);
    expect(await right.locator(".tools").isVisible()).toBe(true);

    // Both windows report their strip widths and hear both reports back.
    for (const p of [left, right])
      await expect.poll(async () => (await flowsIn(p)).map((w) => w.length), { timeout: 5000 }).toEqual([3, 3]);
    const flows = await flowsIn(right);
    const leftWidths = await left.$$eval(".line .strip", (els) => els.map((e) => Math.round(e.getBoundingClientRect().width)));
    expect(flows[0]).toEqual(leftWidths);

    for (const i of [0, 1, 2]) {
      const [l, r] = await Promise.all([scrollState(left, i), scrollState(right, i)]);
      expect(l && r).toBeTruthy();
      const speed = 70;
      const a = contentAt(l!, l!.stripW, speed, l!.now);
      const b = contentAt(r!, 0, speed, l!.now);
      const g = (l!.cycle / 1000) * speed;
      const gap = Math.min(Math.abs(a - b), g - Math.abs(a - b));
      expect(gap, JSON.stringify({ line: i, l, r, flows: await flowsIn(right), a, b })).toBeLessThan(3);
    }
    await left.close();
    await right.close();
    await setup.close();
  });
});
