// What a new user meets on the bar in Chromium against the real service:
// the deck's whole name in its label box, tool buttons big enough to hit,
// the one-time hint on how to take the mouse, and the grip's tooltip gone
// once a drag ends.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { call, cryptoDeck, lineNames, openAs } from "./bar_helpers";

let harness: Harness;
let browser: Browser;
let bar: Page;

const BAR_SIZE = { width: 1200, height: 30 };
const HINT = "Ctrl+Alt+T lets you click symbols";

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
  bar = await openAs(browser, harness, "/?window=bar", BAR_SIZE);
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

function stored() {
  return JSON.parse(readFileSync(join(harness.data, "settings.json"), "utf8"));
}

// The label box of the first line: its width, whether the name is cut, and
// the name's font size.
function labelOf(page: Page) {
  return page.$eval(".line .label", (el) => {
    const name = el.querySelector<HTMLElement>(".name")!;
    const sub = el.querySelector<HTMLElement>(".sub")!;
    return {
      width: el.getBoundingClientRect().width,
      nameCut: name.scrollWidth > name.clientWidth,
      subCut: sub.scrollWidth > sub.clientWidth,
      font: parseFloat(getComputedStyle(el).fontSize),
    };
  });
}

describe("the bar at first use", () => {
  it("shows the deck's whole name and sub label, growing the box from 150 px up to its cap", async () => {
    expect(await lineNames(bar)).toEqual(["SAMPLE CRYPTO"]);
    const sample = await labelOf(bar);
    expect(sample.nameCut).toBe(false);
    expect(sample.subCut).toBe(false);
    expect(sample.width).toBeGreaterThan(150);
    expect(sample.font).toBeCloseTo(10.53, 1);

    const cases = [
      { name: "BTC", cut: false, width: (w: number) => w === 150, what: "a short name keeps the least width" },
      { name: "My crypto", cut: false, width: (w: number) => w >= 150 && w < 260, what: "a usual name fits" },
      { name: "Headlines", cut: false, width: (w: number) => w >= 150 && w < 260, what: "another usual name" },
      { name: "A deck with a very long name that goes on", cut: true, width: (w: number) => w === 260, what: "cut only past the cap (20 × 13 px)" },
    ];
    for (const c of cases) {
      await call(bar, "StudioPublish", [cryptoDeck(1, c.name, ["BTC", "ETH"])]);
      await bar.waitForFunction((n) => document.querySelector(".line .label .name")?.textContent === n.toUpperCase(), c.name);
      const got = await labelOf(bar);
      expect(got.nameCut, c.what).toBe(c.cut);
      expect(got.subCut, c.what).toBe(false);
      expect(c.width(got.width), `${c.what}: ${got.width}`).toBe(true);
    }
  });

  it("scales the label's font and cap with the line's size", async () => {
    await call(bar, "Set", 1, "size", "20");
    await bar.waitForFunction(() => parseFloat(getComputedStyle(document.querySelector(".line .label")!).fontSize) > 15);
    const big = await labelOf(bar);
    expect(big.font).toBeCloseTo(16.2, 1);
    expect(big.width).toBe(400);
    await call(bar, "Set", 1, "size", "13");
    await bar.waitForFunction(() => parseFloat(getComputedStyle(document.querySelector(".line .label")!).fontSize) < 11);
  });

  it("gives each tool a glyph of 16 px or more and a 24 px target inside the line", async () => {
    for (const height of [30, 51, 90]) {
      await bar.setViewportSize({ width: BAR_SIZE.width, height });
      const tools = await bar.$$eval(".tools button", (els) =>
        els.map((b) => {
          const r = b.getBoundingClientRect();
          const g = b.querySelector("svg")!.getBoundingClientRect();
          return { w: r.width, h: r.height, top: r.top, bottom: r.bottom, glyph: Math.min(g.width, g.height) };
        }),
      );
      expect(tools).toHaveLength(2);
      for (const t of tools) {
        expect(t.w, `at ${height} px`).toBeGreaterThanOrEqual(24);
        expect(t.h, `at ${height} px`).toBeGreaterThanOrEqual(24);
        expect(t.glyph, `at ${height} px`).toBeGreaterThanOrEqual(16);
        expect(t.top).toBeGreaterThanOrEqual(0);
        expect(t.bottom).toBeLessThanOrEqual(height);
      }
      // The panel stays as wide as the back end's tool zone.
      expect(await bar.$eval(".tools", (e) => e.getBoundingClientRect().width)).toBe(72);
    }
    await bar.setViewportSize(BAR_SIZE);
  });

  it("says once, when the pointer rests on the tools in pass-through, how to take the mouse", async () => {
    const hint = bar.locator(".tools-hint");
    expect(stored().hintShown ?? false).toBe(false);
    // In take mode there is nothing to explain.
    await call(bar, "Set", 0, "mouse", "take");
    await bar.waitForFunction(() => document.body.classList.contains("take"));
    await bar.mouse.move(BAR_SIZE.width - 40, 15);
    await bar.waitForTimeout(900);
    expect(await hint.isHidden()).toBe(true);
    await bar.mouse.move(300, 15);
    await call(bar, "Set", 0, "mouse", "pass");
    await bar.waitForFunction(() => !document.body.classList.contains("take"));

    // A pointer that only passes over the tools shows nothing.
    await bar.mouse.move(BAR_SIZE.width - 40, 15);
    await bar.mouse.move(300, 15);
    await bar.waitForTimeout(900);
    expect(await hint.isHidden()).toBe(true);

    await bar.mouse.move(BAR_SIZE.width - 40, 15);
    await expect.poll(() => hint.isVisible()).toBe(true);
    expect(await hint.textContent()).toBe(HINT);
    // It lies inside the bar, beside the panel.
    const box = (await hint.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.y + box.height).toBeLessThanOrEqual(BAR_SIZE.height);
    await expect.poll(() => stored().hintShown).toBe(true);

    // Remembered: a page made afresh does not say it again.
    const again = await openAs(browser, harness, "/?window=bar", BAR_SIZE);
    await again.mouse.move(BAR_SIZE.width - 40, 15);
    await again.waitForTimeout(900);
    expect(await again.locator(".tools-hint").isHidden()).toBe(true);
    await again.close();
    await bar.mouse.move(300, 15);
  });

  it("drops the grip's tooltip with the press and brings it back only after the pointer left", async () => {
    const grip = bar.locator(".tools .grip");
    const tip = () => grip.getAttribute("title");
    expect(await tip()).toBe("Drag up or down to move the bar");
    const g = (await grip.boundingBox())!;
    await bar.mouse.move(g.x + g.width / 2, g.y + g.height / 2);
    await bar.mouse.down();
    expect(await tip()).toBeNull();
    await bar.mouse.up();
    expect(await bar.evaluate(() => document.body.classList.contains("dragging"))).toBe(false);
    // The drag is over and the pointer still rests on the grip: no tooltip.
    expect(await tip()).toBeNull();
    await bar.mouse.move(300, 15);
    expect(await tip()).toBe("Drag up or down to move the bar");
  });
});
