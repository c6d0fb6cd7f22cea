// The alert conditions answered from past prices, offered live in the studio
// for crypto and stock decks, while those with no data source keep their
// " · later" marks.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openAs } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

let harness: Harness;
let browser: Browser;
let studio: Page;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
  studio = await openAs(browser, harness, "/studio.html?window=studio", { width: 1600, height: 940 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

// The condition list of the first alert: value → [label, can be chosen].
async function conditions(page: Page): Promise<Record<string, [string, boolean]>> {
  return page.getByLabel("Condition").evaluate((sel) =>
    Object.fromEntries(
      [...(sel as HTMLSelectElement).options].map((o) => [o.value, [o.textContent ?? "", !o.disabled]]),
    ),
  );
}

async function newDeckAlert(page: Page, market: RegExp): Promise<void> {
  await page.getByRole("tab", { name: market }).click();
  await page.getByRole("button", { name: "+ New" }).click();
  await page.getByRole("tab", { name: /^Alerts/ }).click();
  await page.getByRole("button", { name: "+ Alert" }).click();
}

describe("the studio's past-price conditions", () => {
  it("offers them live for a crypto deck", async () => {
    await newDeckAlert(studio, /^Crypto/);
    const c = await conditions(studio);
    expect(c.chgh).toEqual(["moves more than · within 1 hour", true]);
    expect(c.hi52).toEqual(["makes a new 52-week high", true]);
    expect(c.rvol).toEqual(["volume above · × 20-day average", true]);
    // No data source yet: still marked.
    for (const id of ["fup", "fdn", "xgap", "list"]) expect(c[id][1], id).toBe(false);
    expect(c.fup[0]).toBe("funding rate above · later");
    await studio.getByLabel("Condition").selectOption("chgh");
    expect(await studio.getByLabel("Condition").inputValue()).toBe("chgh");
  });

  it("offers them live for a stock deck", async () => {
    await newDeckAlert(studio, /^Stocks/);
    const c = await conditions(studio);
    expect(c.hi52).toEqual(["makes a new 52-week high", true]);
    expect(c.lo52).toEqual(["makes a new 52-week low", true]);
    expect(c.rvol).toEqual(["volume above · × 20-day average", true]);
    for (const id of ["pre", "halt", "earn"]) expect(c[id], id).toEqual([expect.stringMatching(/ · later$/), false]);
  });
});
