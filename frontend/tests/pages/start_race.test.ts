// The studio and the settings page against a back end that answers their
// start-up calls at once, within the first frame, or only after it: each
// page draws what it was given whatever came first, its first paint or the
// answers, and no event sent meanwhile is lost.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { TIMINGS, useQuickBackEnd, type QuickBackEnd } from "./quick_back_end";

let harness: Harness;
let browser: Browser;

beforeAll(async () => {
  // The harness only serves the pages here; the page's back end is its own.
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

async function open(path: string, cfg: QuickBackEnd): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await useQuickBackEnd(page, cfg);
  await page.goto(harness.url + path);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  return page;
}

const calls = (page: Page) => page.evaluate(() => (window as unknown as { quickCalls: string[] }).quickCalls);

describe.each(TIMINGS)("the studio answered %s", (when) => {
  it("opens, shows its markets and columns, and saves its document", async () => {
    const page = await open("/studio.html?window=studio", {
      window: "studio",
      when,
      answers: { BrokerList: [], StudioLoad: "", Layout: [], Settings: { keep: "90" }, IsStore: false, AppVersion: "9.9" },
      // Sent after the answer to Settings, while the start-up calls are still on their way.
      events: [{ before: "ReportData", event: "settings", data: { keep: "30" } }],
    });
    await expect.poll(() => page.getByRole("tab", { name: /^Crypto/ }).count()).toBe(1);
    expect(await page.locator(".loading").count()).toBe(0);
    expect(await page.locator("main.cols .col").count()).toBeGreaterThan(0);
    // Drawn, it mirrors: the first document is saved and the lines published.
    await expect.poll(async () => (await calls(page)).filter((c) => c === "StudioSave" || c === "StudioPublish")).toEqual(["StudioSave", "StudioPublish"]);
    // The event's settings, not the older answer's.
    const keep = await page.evaluate(() => (window as unknown as { tickwellStudio: { state: { settings: { keep: string } } } }).tickwellStudio.state.settings.keep);
    expect(keep).toBe("30");
    await page.close();
  });
});

describe.each(TIMINGS)("the settings page answered %s", (when) => {
  it("draws its tabs with the layout of the event that came while it loaded", async () => {
    const line = (name: string) => ({ name, kind: "crypto", keys: ["c:BTC"], src: 1, bar: 1, sty: 0 });
    const page = await open("/settings.html?window=settings", {
      window: "settings",
      when,
      answers: { Layout: [line("Older")], Settings: { volume: 40 }, Monitors: [], IsStore: false },
      // A deck placed after the page asked for the layout, before it asked for the settings.
      events: [{ before: "Settings", event: "layout", data: [line("Newer")] }],
    });
    const tab = page.locator('.tab-button[data-tab="1"] .tab-sub');
    expect(await tab.textContent()).toBe("Newer");
    expect(await page.locator(".loading").count()).toBe(0);
    await page.close();
  });
});
