// What a new user meets in the settings window, in Chromium against the real
// service: the welcome with the choice of reports, the system's own words,
// readable controls in every state, live prices in a line's preview, the
// colour pop-up where it fits, an undoable reset, and colour schemes told
// apart.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, openAs } from "./bar_helpers";
import { contrastOf } from "./contrast";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

let harness: Harness;
let browser: Browser;
let page: Page;

const SIZE = { width: 980, height: 940 };

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
  page = await openAs(browser, harness, "/settings.html?window=settings", SIZE);
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

function stored() {
  try {
    return JSON.parse(readFileSync(join(harness.data, "settings.json"), "utf8"));
  } catch {
    return {};
  }
}
const row = (name: string) => page.locator(`.row[data-row="${name}"]`);
async function openTab(tab: string) {
  await page.click(`.tab-button[data-tab="${tab}"]`);
  await expect.poll(() => page.getAttribute(`.tab-button[data-tab="${tab}"]`, "aria-current")).toBe("page");
}

describe("the welcome", () => {
  it("says what the bar is and where things are, with both reports pre-selected, and records the answer once", async () => {
    const welcome = page.locator("[data-welcome]");
    expect(await welcome.isVisible()).toBe(true);
    const text = (await welcome.textContent()) ?? "";
    expect(text).toContain("The bar at the top of your screen");
    expect(text).toContain("these settings");
    expect(text).toContain("the studio");
    expect(text).toContain("Ctrl+Alt+T lets you click symbols");
    const choice = (group: string, label: string) => welcome.getByRole("group", { name: group }).getByRole("button", { name: label, exact: true });
    expect(await choice("Error reports", "Send").getAttribute("aria-pressed")).toBe("true");
    expect(await choice("Usage statistics", "Send").getAttribute("aria-pressed")).toBe("true");
    expect(stored().reportsAsked ?? false).toBe(false);

    // Picking only changes the welcome; the button records both and the answer.
    await choice("Usage statistics", "Don't send").click();
    expect(await choice("Usage statistics", "Don't send").getAttribute("aria-pressed")).toBe("true");
    expect(stored().usage ?? "on").toBe("on");
    expect(stored().reportsAsked ?? false).toBe(false);
    await welcome.getByRole("button", { name: "Keep these choices" }).click();
    await expect.poll(() => page.locator("[data-welcome]").count()).toBe(0);
    // The first choice stored already answers the question (and so hides the
    // welcome); the other is stored by the call after it.
    await expect.poll(() => stored()).toMatchObject({ errors: "on", usage: "off", reportsAsked: true });
    // The General tab's own rows show the answer.
    await expect.poll(() => row("usage").locator('button[data-value="off"]').getAttribute("aria-pressed")).toBe("true");

    // Answered once: a page made afresh shows no welcome.
    const again = await openAs(browser, harness, "/settings.html?window=settings", SIZE);
    expect(await again.locator("[data-welcome]").count()).toBe(0);
    await again.close();
  });
});

describe("the system's own words", () => {
  it("names start at sign-in, the keyring and notifications as this system does", async () => {
    expect(await row("autostart").locator(".row-title").textContent()).toBe("Start when I sign in");
    expect(await row("files").textContent()).toContain("Your keys and channel tokens are in your desktop's keyring, not in it.");
    expect(await page.locator(".content").textContent()).not.toContain("Windows");
    await openTab("alerts");
    expect(await row("toast").locator(".row-title").textContent()).toBe("Desktop notification");
    expect(await page.locator(".content").textContent()).not.toContain("Windows");
    await openTab("general");
  });
});

describe("readable controls", () => {
  // Every kind of control in every state it has: the text keeps 4.5:1
  // against what lies behind it, from the colours Chromium computed.
  it("keeps 4.5:1 in every state of every control kind", async () => {
    type State = "normal" | "hover" | "selected" | "selected + hover" | "focus" | "selected + focus" | "disabled";
    const kinds: { kind: string; tab: string; at: (state: State) => Locator; states: State[] }[] = [
      {
        kind: "segmented",
        tab: "general",
        at: (st) =>
          st === "disabled"
            ? row("every").locator(".seg button").first()
            : row("position").locator(`.seg button[data-value="${st.startsWith("selected") ? "top" : "bottom"}"]`),
        states: ["normal", "hover", "selected", "selected + hover", "focus", "selected + focus", "disabled"],
      },
      {
        kind: "grade toggle",
        tab: "alerts",
        at: (st) => page.locator(`.grade[data-grade="1"] button[data-value="${st.startsWith("selected") ? "blink" : "sound"}"]`),
        states: ["normal", "hover", "selected", "selected + hover", "focus", "selected + focus"],
      },
      {
        kind: "tab",
        tab: "general",
        at: (st) => page.locator(`.tab-button[data-tab="${st.startsWith("selected") ? "general" : "links"}"] .tab-title`),
        states: ["normal", "hover", "selected", "selected + hover", "focus"],
      },
      { kind: "button", tab: "general", at: () => row("files").locator("button.plain"), states: ["normal", "hover", "focus"] },
      { kind: "colour button", tab: "1", at: () => row("bg").locator(".colour-button .colour-name"), states: ["normal", "hover", "focus"] },
      { kind: "size", tab: "1", at: (st) => row("size").locator(`.seg button[data-value="${st.startsWith("selected") ? "13" : "20"}"]`), states: ["normal", "hover", "selected", "selected + hover"] },
    ];
    const low: string[] = [];
    for (const k of kinds) {
      await openTab(k.tab);
      for (const state of k.states) {
        const target = k.at(state);
        await target.scrollIntoViewIfNeeded();
        const control = target.locator("xpath=ancestor-or-self::button[1]");
        await page.mouse.move(1, 1);
        await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur?.());
        if (state.includes("hover")) await control.hover();
        if (state.includes("focus")) await control.focus();
        const c = await contrastOf(target);
        if (c.ratio < 4.5) low.push(`${k.kind} ${state}: ${c.text} on ${c.back} is ${c.ratio.toFixed(2)}:1`);
      }
    }
    expect(low).toEqual([]);
    await page.mouse.move(1, 1);
    await openTab("general");
  });
});

describe("a line tab at first use", () => {
  const previewItems = () =>
    page.$$eval(".preview .line .group:first-child .item", (els) =>
      els.map((e) => ({ sym: e.querySelector(".sym")!.textContent, price: e.querySelector(".price")!.textContent, tag: e.querySelector(".tag")?.textContent ?? "" })),
    );

  it("shows the line's live prices in the preview and tags what is still a sample", async () => {
    await openTab("1");
    await expect.poll(async () => (await previewItems()).map((i) => i.tag)).toEqual(["SAMPLE", "SAMPLE", "SAMPLE", "SAMPLE"]);
    expect(await page.textContent("[data-caption]")).toBe("Sample prices — this line has no live prices yet.");

    // The bar has a live BTC and ETH: the preview shows them, untagged.
    await call(page, "harness.price", "BTC", 66512, 66000);
    await call(page, "harness.price", "ETH", 3120.5, 3100);
    await expect.poll(async () => (await previewItems()).map((i) => `${i.sym} ${i.tag}`)).toEqual(["BTC ", "ETH ", "SOL SAMPLE", "XRP SAMPLE"]);
    const items = await previewItems();
    expect(items[0].price).toBe("66,512");
    expect(items[1].price).toBe("3,121");
    expect(await page.textContent("[data-caption]")).toBe("Live prices of this line; the items tagged SAMPLE show sample prices.");
    // A newer price reaches the preview as it reaches the bar.
    await call(page, "harness.price", "BTC", 66600, 66000);
    await expect.poll(async () => (await previewItems())[0].price).toBe("66,600");

    // A tab made afresh asks for the quotes at once.
    await openTab("general");
    await openTab("1");
    await expect.poll(async () => (await previewItems())[0]?.sym).toBe("BTC");
    await expect.poll(async () => (await previewItems())[0].price).toBe("66,600");
  });

  it("opens a colour pop-up where it fits in the window", async () => {
    await openTab("1");
    for (const height of [940, 620]) {
      await page.setViewportSize({ width: SIZE.width, height });
      for (const key of ["bg", "text"]) {
        // The picker's row at the window's bottom edge, where a pop-up opening
        // downwards would be cut off.
        await row(key).evaluate((el) => el.scrollIntoView({ block: "end" }));
        const button = row(key).locator(".colour-button");
        await button.click();
        const pop = row(key).locator(".popup");
        const box = (await pop.boundingBox())!;
        const head = (await page.locator(".line-head").boundingBox())!;
        expect(box.y + box.height, `${key} at ${height}`).toBeLessThanOrEqual(height);
        expect(box.y, `${key} at ${height}`).toBeGreaterThanOrEqual(head.y + head.height);
        // Every chip can be reached (a pop-up taller than the room scrolls).
        const own = row(key).locator(".chip.own");
        await own.scrollIntoViewIfNeeded();
        expect(await own.isVisible()).toBe(true);
        await page.keyboard.press("Escape");
        await expect.poll(() => pop.count()).toBe(0);
      }
    }
    await page.setViewportSize(SIZE);
  });

  it("lets a reset to defaults be undone", async () => {
    await openTab("2");
    await call(page, "Set", 2, "bg", "#102030");
    await call(page, "Set", 2, "size", "18");
    await call(page, "Set", 2, "rows", "2");
    await expect.poll(() => stored().lines[1]).toMatchObject({ bg: "#102030", size: 18, rows: 2 });
    const before = stored().lines[1];
    await row("copy").getByRole("button", { name: "Reset to defaults" }).click();
    await expect.poll(() => stored().lines[1]).toMatchObject({ bg: "home", size: 13, rows: 1 });
    const status = page.locator(".status");
    await expect.poll(() => status.textContent()).toContain("Line 2 has the default look again.");
    await status.getByRole("button", { name: "Undo" }).click();
    await expect.poll(() => stored().lines[1]).toEqual(before);
    await expect.poll(() => status.getByRole("button", { name: "Undo" }).count()).toBe(0);
  });

  it("says what differs between Market convention and Green up", async () => {
    const notes = await row("color").locator(".row-note p").allTextContents();
    const about = (label: string) => notes.join(" ").split(/(?=Market convention:|Green up:|Red up:)/).find((t) => t.startsWith(`${label}:`)) ?? "";
    expect(about("Market convention")).not.toBe("");
    expect(about("Green up")).not.toBe("");
    expect(about("Market convention").replace("Market convention:", "")).not.toBe(about("Green up").replace("Green up:", ""));
  });
});
