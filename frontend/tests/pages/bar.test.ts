// The bar page in Chromium against the real service on the fake platform:
// lines from the layout, repaint and flash on quotes, the page and still
// motions, alerts, and the card click.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { MAJORS, THREE_DECKS, call, emit, lineNames, openAs, scrollState } from "./bar_helpers";

let harness: Harness;
let browser: Browser;
let bar: Page;

const BAR_SIZE = { width: 900, height: 90 };

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

// Records class changes of the items of one symbol on one line, so that a
// 120 ms flash cannot slip between two looks.
async function watchClasses(page: Page, line: number, sym: string): Promise<void> {
  await page.evaluate(
    ([n, s]) => {
      const w = window as unknown as { seen: string[] };
      w.seen = [];
      const items = document.querySelectorAll(`.line[data-line="${n}"] .item[data-sym="${s}"]`);
      const obs = new MutationObserver((records) => {
        for (const r of records) w.seen.push((r.target as HTMLElement).className);
      });
      items.forEach((el) => obs.observe(el, { attributes: true, attributeFilter: ["class"] }));
    },
    [line, sym] as const,
  );
}

const seen = (page: Page) => page.evaluate(() => (window as unknown as { seen: string[] }).seen);

function item(page: Page, line: number, sym: string) {
  return page.locator(`.line[data-line="${line}"] .group:first-child .item[data-sym="${sym}"]`);
}

describe("the bar page", () => {
  it("shows the sample line on the first bar and nothing on the second", async () => {
    bar = await openAs(browser, harness, "/?window=bar", BAR_SIZE);
    expect(await lineNames(bar)).toEqual(["SAMPLE CRYPTO"]);
    expect(await bar.textContent(".line .label .sub")).toBe("· 24/7");
    expect(await bar.locator(".line .group:first-child .item").count()).toBe(10);
    // One line of size 13 in one row is 30 px high.
    expect(await bar.$eval(".line", (e) => e.getBoundingClientRect().height)).toBe(30);
    // Unpriced quotes show a dash and leave the status dot grey.
    expect(await item(bar, 1, "BTC").locator(".price").textContent()).toBe("—");
    expect(await bar.locator(".line .dot.live").count()).toBe(0);
    // The first bar shows the tool panel with its tooltips.
    expect(await bar.getAttribute(".tools .settings", "title")).toBe("Settings");
    expect(await bar.getAttribute(".tools .grip", "title")).toBe("Drag up or down to move the bar");
    expect(await bar.$eval(".tools", (e) => e.getBoundingClientRect().width)).toBe(72);

    const second = await openAs(browser, harness, "/?window=bar2", BAR_SIZE);
    expect(await second.locator(".line").count()).toBe(0);
    expect(await second.locator(".tools").isHidden()).toBe(true);
    await second.close();
  });

  it("rebuilds its lines when the layout changes", async () => {
    await call(bar, "StudioPublish", THREE_DECKS);
    await bar.waitForFunction(() => document.querySelectorAll(".line").length === 3);
    expect(await lineNames(bar)).toEqual(["MAJORS", "SECOND", "THIRD"]);
    expect(await bar.locator('.line[data-line="2"] .group:first-child .item').count()).toBe(4);
    const syms = await bar.$$eval('.line[data-line="1"] .group:first-child .item', (els) =>
      els.map((e) => (e as HTMLElement).dataset.sym),
    );
    expect(syms).toEqual(MAJORS);
  });

  it("repaints and flashes only the quote's items on the quote's line", async () => {
    const now = Date.now();
    const eth = (price: number, chg: number) => ({
      line: 2, kind: "crypto", sym: "ETH", name: "Ethereum", price, open: 3000, chg, ccy: "USD", ts: now, ex: "Coinbase",
    });
    await emit(bar, "quotes", [eth(3030, 1)]);
    await expect.poll(() => item(bar, 2, "ETH").locator(".price").textContent()).toBe("3,030");
    expect(await item(bar, 2, "ETH").locator(".chg").textContent()).toBe("+1.00%");
    // ETH on line 1 was not in the batch.
    expect(await item(bar, 1, "ETH").locator(".price").textContent()).toBe("—");
    expect(await bar.locator('.line[data-line="2"] .dot.live').count()).toBe(1);
    expect(await bar.locator('.line[data-line="1"] .dot.live').count()).toBe(0);

    await watchClasses(bar, 2, "ETH");
    await emit(bar, "quotes", [eth(2970, -1)]);
    await expect.poll(() => item(bar, 2, "ETH").locator(".price").textContent()).toBe("2,970");
    expect(await item(bar, 2, "ETH").locator(".chg").textContent()).toBe("−1.00%");
    await expect.poll(() => seen(bar)).toContainEqual(expect.stringContaining("fall"));
    // The tint is gone after its 120 ms.
    await expect.poll(() => item(bar, 2, "ETH").getAttribute("class")).toBe("item");

    await watchClasses(bar, 2, "ETH");
    await emit(bar, "quotes", [eth(3100, 3.33)]);
    await expect.poll(() => seen(bar)).toContainEqual(expect.stringContaining("rise"));
  });

  it("marks a line stale when its quotes stop, and lets go when they return", async () => {
    const sub = bar.locator('.line[data-line="3"] .label .sub');
    const doge = (ts: number) => ({ line: 3, kind: "crypto", sym: "DOGE", price: 0.2, open: 0.19, chg: 5.2, ccy: "USD", ts });
    await emit(bar, "quotes", [doge(Date.now() - 40_000)]);
    await expect.poll(() => sub.textContent(), { timeout: 7000 }).toBe("· NO UPDATE");
    expect(await bar.locator('.line[data-line="3"]').getAttribute("class")).toContain("stale");
    await emit(bar, "quotes", [doge(Date.now())]);
    await expect.poll(() => sub.textContent(), { timeout: 7000 }).toBe("· 24/7");
  });

  it("scrolls each line one group per cycle at its speed", async () => {
    const s = (await scrollState(bar, 0))!;
    expect(s.running).toBe(true);
    expect(s.cycle).toBeCloseTo((Math.round(s.groupW) / 70) * 1000, 3);
    // Enough copies to cover the strip while one group moves out.
    const copies = await bar.locator('.line[data-line="1"] .group').count();
    expect(copies).toBe(Math.ceil(s.stripW / s.groupW) + 1);
  });

  it("moves in whole 2-pixel steps at 70 px/s, under fades painted once", async () => {
    // Where the compositor runs animations: one steps() animation per line,
    // over a group padded to whole steps.
    const anim = await bar.$eval('.line[data-line="1"] .track', (track) => {
      const a = track.getAnimations()[0];
      const effect = a.effect as KeyframeEffect;
      return {
        easing: effect.getTiming().easing,
        to: effect.getKeyframes()[1].transform,
        groupW: track.querySelector(".group")!.getBoundingClientRect().width,
      };
    });
    expect(anim.groupW % 2).toBe(0);
    expect(anim.easing).toBe(`steps(${anim.groupW / 2})`);
    expect(anim.to).toBe(`translateX(${-anim.groupW}px)`);

    // Where the page is drawn in software, the script moves the strip:
    // every position it is drawn at over 700 ms.
    const soft = await browser.context.newPage();
    await soft.addInitScript(() => ((window as unknown as { __tickwellSoftware: boolean }).__tickwellSoftware = true));
    await soft.setViewportSize(BAR_SIZE);
    await soft.goto(harness.url + "/?window=bar");
    await soft.waitForFunction(() => document.querySelectorAll('.line[data-line="1"] .group').length > 1);
    const { xs, groupW } = await soft.evaluate(async () => {
      const track = document.querySelector<HTMLElement>('.line[data-line="1"] .track')!;
      const seen: string[] = [];
      const obs = new MutationObserver(() => seen.push(track.style.transform));
      obs.observe(track, { attributes: true, attributeFilter: ["style"] });
      await new Promise((r) => setTimeout(r, 700));
      obs.disconnect();
      return { xs: seen, groupW: Math.round(track.querySelector(".group")!.getBoundingClientRect().width) };
    });
    const px = xs.map((t) => Number(/^translateX\((-?[\d.]+)px\)$/.exec(t)?.[1]));
    expect(px.length).toBeGreaterThan(2);
    // At most one drawing per step: 35 steps a second.
    expect(px.length).toBeLessThanOrEqual(Math.ceil(0.7 * 35) + 1);
    for (const x of px) expect(Number.isInteger(x), xs.join(" ")).toBe(true);
    for (let i = 1; i < px.length; i++) {
      const moved = (((px[i - 1] - px[i]) % groupW) + groupW) % groupW;
      expect([2, 4, 6, 8], xs.join(" ")).toContain(moved);
    }
    expect(await soft.$$eval(".line .track", (els) => els.every((e) => e.getAnimations().length === 0))).toBe(true);
    await soft.close();

    // No mask over the moving strip; the fades are the strip's overlays.
    const look = await bar.$eval('.line[data-line="1"] .strip', (e) => ({
      mask: getComputedStyle(e).maskImage,
      left: getComputedStyle(e, "::before").backgroundImage,
      right: getComputedStyle(e, "::after").backgroundImage,
    }));
    expect(look.mask).toBe("none");
    expect(look.left).toContain("linear-gradient");
    expect(look.right).toContain("linear-gradient");
  });

  it("turns pages in page motion and holds them in still motion", async () => {
    // A narrower window, so that the line's items take several pages.
    await bar.setViewportSize({ width: 600, height: 90 });
    await call(bar, "Set", 1, "motion", "page");
    await call(bar, "Set", 1, "speed", "4x");
    const strip = bar.locator('.line[data-line="1"] .strip');
    await expect.poll(() => strip.getAttribute("data-motion")).toBe("page");
    const pages = await bar.evaluate(() => (window as unknown as { tickwellBar: { lines: { pageCount: number }[] } }).tickwellBar.lines[0].pageCount);
    expect(pages).toBeGreaterThan(1);
    expect(await strip.getAttribute("data-page")).toBe("0");
    // Items of later pages are hidden; the page start sits 12 px in.
    expect(await bar.locator('.line[data-line="1"] .item.off').count()).toBeGreaterThan(0);
    const firstX = await bar.$eval('.line[data-line="1"] .item', (e) => {
      const strip = e.closest(".strip")!.getBoundingClientRect();
      return e.getBoundingClientRect().left - strip.left;
    });
    expect(firstX).toBeCloseTo(12, 0);
    // At 4× a page turns every 3 s.
    await expect.poll(() => strip.getAttribute("data-page"), { timeout: 5000 }).toBe("1");

    await call(bar, "Set", 1, "motion", "still");
    await expect.poll(() => strip.getAttribute("data-motion")).toBe("still");
    await bar.waitForTimeout(3600);
    expect(await strip.getAttribute("data-page")).toBe("0");

    // The wheel turns pages when the bar takes the mouse.
    await call(bar, "Set", 0, "mouse", "take");
    await bar.waitForFunction(() => document.body.classList.contains("take"));
    await strip.hover();
    await bar.mouse.wheel(0, 100);
    await expect.poll(() => strip.getAttribute("data-page")).toBe("1");
    await bar.mouse.wheel(0, -100);
    await expect.poll(() => strip.getAttribute("data-page")).toBe("0");
    await bar.mouse.move(5, 80);
    await call(bar, "Set", 1, "motion", "scroll");
    await call(bar, "Set", 1, "speed", "1x");
    await expect.poll(() => strip.getAttribute("data-motion")).toBe("scroll");
    await bar.setViewportSize(BAR_SIZE);
  });

  it("pauses a line under the pointer and moves it with the wheel", async () => {
    await call(bar, "Set", 0, "mouse", "take");
    await bar.waitForFunction(() => document.body.classList.contains("take"));
    const strip = bar.locator('.line[data-line="2"] .strip');
    await strip.hover();
    await expect.poll(async () => (await scrollState(bar, 1))!.running).toBe(false);
    const before = (await scrollState(bar, 1))!;
    await bar.mouse.wheel(0, 50);
    const after = (await scrollState(bar, 1))!;
    // 0.6 px per unit of delta at 70 px/s.
    const moved = (((after.time - before.time) % before.cycle) + before.cycle) % before.cycle;
    expect(moved).toBeCloseTo(((0.6 * 50) / 70) * 1000, 0);
    await bar.mouse.move(5, 85);
    await expect.poll(async () => (await scrollState(bar, 1))!.running).toBe(true);
  });

  it("opens the card on a click, pausing every line until the card closes", async () => {
    const card = await openAs(browser, harness, "/card.html?window=card", { width: 300, height: 304 });
    // Resting on the line stops it; then click the item under the pointer.
    const strip = bar.locator('.line[data-line="3"] .strip');
    const box = (await strip.boundingBox())!;
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await bar.mouse.move(at.x, at.y);
    await expect.poll(async () => (await scrollState(bar, 2))!.running).toBe(false);
    const sym = await bar.evaluate(({ x, y }) => (document.elementFromPoint(x, y)?.closest(".item") as HTMLElement).dataset.sym!, at);
    await bar.mouse.click(at.x, at.y);
    await expect.poll(() => card.textContent(".head .sym")).toBe(sym);
    const target = bar.locator(".item.open");
    expect(await target.count()).toBe(1);
    expect(await target.getAttribute("data-sym")).toBe(sym);
    expect(await target.getAttribute("class")).toContain("open");
    for (const i of [0, 1, 2]) expect((await scrollState(bar, i))!.running).toBe(false);
    const recorded = await call<{ windows: { name: string; visible: boolean }[] }>(bar, "harness.recorded");
    expect(recorded.windows.find((w) => w.name === "card")?.visible).toBe(true);

    // The line under the pointer stays paused; the others run again.
    await card.keyboard.press("Escape");
    await expect.poll(async () => (await scrollState(bar, 0))!.running).toBe(true);
    expect((await scrollState(bar, 2))!.running).toBe(false);
    expect(await bar.locator(".item.open").count()).toBe(0);
    await bar.mouse.move(5, 85);
    await expect.poll(async () => (await scrollState(bar, 2))!.running).toBe(true);
    await card.close();
  });

  it("blinks and underlines the alert's symbol, then lets go", async () => {
    await call(bar, "Set", 0, "flash", "1");
    await call(bar, "Set", 0, "mark", "1");
    await call(bar, "Set", 0, "blink", "200");
    await bar.waitForFunction(() => (window as unknown as { tickwellBar: { settings: { blink?: number } } }).tickwellBar.settings.blink === 200);
    await emit(bar, "alert", { line: 2, sym: "LINK", act: "blink,bar" });
    const link2 = bar.locator('.line[data-line="2"] .item[data-sym="LINK"]');
    await expect.poll(() => link2.first().getAttribute("class")).toContain("blink");
    expect(await link2.first().getAttribute("class")).toContain("mark");
    expect(await bar.locator('.line[data-line="2"]').getAttribute("class")).toContain("alerting");
    // Only that line's items blink.
    expect(await bar.locator('.line[data-line="1"] .item.blink').count()).toBe(0);
    // The blink alternates the alert colour at 30 % with nothing.
    const anim = await link2.first().evaluate((e) => {
      const a = e.getAnimations()[0] as CSSAnimation;
      return { name: a.animationName, duration: a.effect!.getComputedTiming().duration };
    });
    expect(anim).toEqual({ name: "tw-blink", duration: 200 });
    // After flash (1 s) the blink stops and the underline stays for mark (1 s).
    await expect.poll(() => link2.first().getAttribute("class"), { timeout: 3000 }).not.toContain("blink");
    expect(await link2.first().getAttribute("class")).toContain("mark");
    await expect.poll(() => link2.first().getAttribute("class"), { timeout: 3000 }).toBe("item");
    expect(await bar.locator('.line[data-line="2"]').getAttribute("class")).not.toContain("alerting");
  });

  it("ignores alerts for lines it does not show, and test alerts blink one of the line's symbols", async () => {
    await emit(bar, "alert", { line: 9, sym: "BTC", act: "blink" });
    await emit(bar, "testalert", { line: 3, act: "blink" });
    await expect.poll(() => bar.locator('.line[data-line="3"] .item.blink').count()).toBeGreaterThan(0);
    expect(await bar.locator('.line[data-line="1"] .item.blink, .line[data-line="2"] .item.blink').count()).toBe(0);
  });

  it("sets text from outside as text", async () => {
    const now = Date.now();
    await emit(bar, "quotes", [{ line: 3, kind: "crypto", sym: "SOL", price: 150, ts: now }]);
    await call(bar, "Set", 3, "show", "name");
    await emit(bar, "layout", [
      { name: "<i>x</i>", kind: "crypto", sub: "<b>y</b>", keys: ["c:BTC"], owned: true, src: 1, bar: 1, sty: 0 },
    ]);
    await expect.poll(() => lineNames(bar)).toEqual(["<I>X</I>"]);
    expect(await bar.locator(".line i, .line b:not(.sym)").count()).toBe(0);
    expect(await bar.textContent(".line .sub")).toBe("· <b>y</b>");
  });
});
