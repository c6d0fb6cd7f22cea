// Editing in the studio, in Chromium against the real service on the fake
// platform with a loopback Coinbase: the symbol finder of a hand-picked
// component, the values a new alert takes when its condition changes and
// the question before turning on one that holds already, and every view
// laid out without cut-off texts at the window's default size and at its
// smallest.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openAs } from "./bar_helpers";
import { endpointsFile, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { cutTexts } from "./layout_check";
import { startMarketServer, type MarketServer } from "./market_server";

let market: MarketServer;
let endpoints: EndpointsFile;
let harness: Harness;
let browser: Browser;
let studio: Page;

const DEFAULT = { width: 1600, height: 940 };
const SMALLEST = { width: 1200, height: 700 };

beforeAll(async () => {
  market = await startMarketServer();
  endpoints = endpointsFile({ coinbaseRest: market.url, coinbaseWs: market.ws, binanceWs: market.ws });
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path]);
  browser = await startBrowser();
  studio = await openAs(browser, harness, "/studio.html?window=studio", DEFAULT);
  // The loopback market's rows replace the samples (SOL at 190).
  await studio.locator('.current .symlist li[data-sym="SOL"] .px:not(.sample)', { hasText: "190.00" }).waitFor({ timeout: 15000 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await market?.close();
  endpoints?.remove();
});

const finder = () => studio.getByLabel("Find a symbol or name");
const listed = () => studio.locator(".current .symlist .sym").allTextContents();
const status = () => studio.locator(".editor fieldset", { hasText: "Add symbols" }).getByRole("status").textContent();

describe("the symbol finder", () => {
  it("adds the highlighted match with Enter, clears the query, and names symbols in the list already", async () => {
    await studio.getByRole("button", { name: "New picked by hand component" }).click();
    await finder().fill("sol");
    expect(await studio.locator(".match.hl b").textContent()).toBe("SOL");
    await finder().press("Enter");
    expect(await listed()).toEqual(["SOL"]);
    expect(await finder().inputValue()).toBe("");
    expect(await studio.locator(".matches li").count()).toBe(0);

    // The arrows move the highlight; Enter takes the one highlighted.
    await finder().fill("e");
    const matches = await studio.locator(".match b").allTextContents();
    expect(matches.length).toBeGreaterThan(2);
    await finder().press("ArrowDown");
    expect(await studio.locator(".match.hl b").textContent()).toBe(matches[1]);
    await finder().press("Enter");
    expect(await listed()).toEqual(["SOL", matches[1]]);
    expect(await finder().inputValue()).toBe("");
    expect(await finder().evaluate((el) => el === document.activeElement)).toBe(true);

    // A symbol in the list already says so, instead of "No match in this scope."
    await finder().fill("SOL");
    expect(await status()).toBe("SOL is already in the list.");
    expect(await studio.locator(".matches").textContent()).not.toContain("No match in this scope.");
    await finder().fill("zzzz");
    expect(await studio.locator(".matches").textContent()).toBe("No match in this scope.");
    await finder().fill("");
  });
});

describe("a new alert", () => {
  it("takes a sensible value for its condition, and asks before it is turned on holding already", async () => {
    await studio.getByRole("button", { name: "+ New" }).click();
    await studio.getByLabel("Deck name").fill("Picks");
    await studio.locator(".deck-syms").getByRole("checkbox", { name: "New picked by hand" }).check();
    await studio.getByRole("tab", { name: /^Alerts/ }).click();
    await studio.getByRole("button", { name: "+ Alert" }).click();
    const alert = studio.locator(".alert").first();
    const value = alert.getByLabel(/^Value/);
    await alert.getByLabel("Symbol", { exact: true }).selectOption("SOL");

    // SOL trades at 190, 11.8 % up on the day: a level lies a step beyond
    // the price, so it does not hold at once; a move is 5 %.
    for (const [cond, want, now] of [
      ["up", "192", "Does not meet it now"],
      ["dn", "188", "Does not meet it now"],
      ["chg", "5", "Meets its condition now"],
      ["up", "192", "Does not meet it now"],
    ] as const) {
      await alert.getByLabel("Condition").selectOption(cond);
      expect(await value.inputValue(), cond).toBe(want);
      expect(await alert.locator(".now").textContent(), cond).toBe(now);
    }

    // A level the price is past already: turning it on asks first.
    await value.fill("150");
    expect(await alert.locator(".now").textContent()).toBe("Meets its condition now");
    await alert.getByRole("button", { name: "Turn on" }).click();
    const dialog = studio.getByRole("alertdialog", { name: "Turn on an alert that holds already?" });
    expect(await dialog.textContent()).toContain("SOL meets “crosses above 150 USD” now (at 190.00), so the alert fires as soon as it is on.");
    await studio.keyboard.press("Escape");
    expect(await dialog.count()).toBe(0);
    expect(await alert.locator(".state").textContent()).toBe("Off");
    await alert.getByRole("button", { name: "Turn on" }).click();
    await dialog.getByRole("button", { name: "Turn on now" }).click();
    expect(await alert.locator(".state").textContent()).toBe("On");

    // One that does not hold is turned on without a question.
    await value.fill("250");
    expect(await alert.locator(".state").textContent()).toBe("Off");
    await alert.getByRole("button", { name: "Turn on" }).click();
    expect(await dialog.count()).toBe(0);
    expect(await alert.locator(".state").textContent()).toBe("On");
  });
});

// Each view as the user reaches it.
const VIEWS: [string, (p: Page) => Promise<void>][] = [
  ["crypto · symbols", async (p) => (await p.locator('.mtab[data-mk="CR"]').click(), await p.getByRole("tab", { name: "Symbols" }).click())],
  ["crypto · alerts", (p) => p.getByRole("tab", { name: /^Alerts/ }).click()],
  ["stocks", (p) => p.locator('.mtab[data-mk="EQ"]').click()],
  ["index", (p) => p.locator('.mtab[data-mk="IX"]').click()],
  ["news", (p) => p.locator('.mtab[data-mk="NW"]').click()],
  ["report", (p) => p.locator(".mtab.report").click()],
];

describe("the layout", () => {
  beforeAll(async () => {
    // A news deck of two publishers on line 3, so that every column has content.
    await studio.locator('.mtab[data-mk="NW"]').click();
    await studio.getByRole("button", { name: "New checked by us component" }).click();
    await studio.locator(".pubs").getByRole("checkbox", { name: "European Central Bank" }).check();
    await studio.locator(".pubs").getByRole("checkbox", { name: "Federal Reserve" }).check();
    await studio.getByRole("button", { name: "+ New" }).click();
    await studio.locator(".deck-syms").getByRole("checkbox").first().check();
    await studio.getByLabel("Deck on line 3").selectOption({ index: 1 });
  });

  for (const [sizeName, size] of [["the default size", DEFAULT], ["1200 × 700", SMALLEST]] as const) {
    it(`cuts no text off at ${sizeName}, in any view or panel section`, async () => {
      await studio.setViewportSize(size);
      const cut: string[] = [];
      for (const [name, open] of VIEWS) {
        await open(studio);
        cut.push(...(await cutTexts(studio)).map((c) => `${name}: ${c}`));
      }
      await studio.locator('.mtab[data-mk="CR"]').click();
      await studio.getByRole("button", { name: "Settings", exact: true }).click();
      for (const section of await studio.locator(".panel nav button").allTextContents()) {
        await studio.locator(".panel nav button", { hasText: section }).click();
        cut.push(...(await cutTexts(studio)).map((c) => `panel ${section}: ${c}`));
      }
      await studio.keyboard.press("Escape");
      expect(cut).toEqual([]);
    });

    it(`gives the deck's lists the room the deck card leaves at ${sizeName}`, async () => {
      await studio.setViewportSize(size);
      await studio.locator('.mtab[data-mk="CR"]').click();
      await studio.locator(".deck-tabs .tab", { hasText: "Picks" }).click();
      await studio.getByRole("tab", { name: "Symbols" }).click();
      const room = await studio.locator(".deck-top").evaluate((top) => {
        const last = [...top.children].at(-1)!.getBoundingClientRect().bottom;
        return top.getBoundingClientRect().bottom - last;
      });
      // No more than the top's own padding below its last line.
      expect(room).toBeLessThan(24);
    });
  }
});
