// A deck leaves one studio and arrives in another, in Chromium against the
// real service on the fake platform: from a studio with a holdings component
// and a Telegram alert, saved as a .deck file through the save dialog and
// exported as a code (on the clipboard); the code pasted into a fresh studio
// of another data folder, previewed and added; the file read in as a second
// deck; a bad code refused with nothing added.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { serialiseDoc } from "../../src/studio/doc";
import { comp, deck, doc, LEAD } from "../unit/studio_fixture";
import { call, openAs } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const SIZE = { width: 1400, height: 900 };

// The first studio: a crypto deck of a ranking, the user's holdings and a
// hand-picked list, with an alert sent by Telegram.
const DOC = {
  ...doc(
    [LEAD, comp("c2", { k: "hold", nm: "Mine", sel: ["BTC", "ETH"] }), comp("c3", { nm: "Watch <list>", list: ["SOL"] })],
    [
      deck("d1", ["c1", "c2", "c3"], {
        nm: "Night owls",
        xsame: "Show both",
        alerts: [{ who: "BTC", c: "up", v: 100000, grade: 3, freq: "Once per hour", ch: "Telegram message", exp: "Never", until: "", made: 1, id: "a1", off: false }],
      }),
    ],
    ["d1", null, null],
  ),
  deck: { EQ: null, CR: "d1", IX: null, NW: null },
  hold: { EQ: [], CR: ["BTC", "ETH"] },
};

let from: Harness;
let to: Harness;
let browser: Browser;
let code = "";

beforeAll(async () => {
  from = await startHarness(["--monitors", "1920x1080"], (data) => writeFileSync(join(data, "studio.json"), serialiseDoc(DOC)));
  to = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
}, 60000);

afterAll(async () => {
  await browser?.close();
  await from?.stop();
  await to?.stop();
});

// Pastes text with the focus where it is, as the system's paste would.
const paste = (page: Page, text: string) =>
  page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    (document.activeElement ?? document.body).dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);

// Nothing has the focus: the paste lands on the page itself.
const blur = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

const stored = async (page: Page) => JSON.parse(await call<string>(page, "StudioLoad"));

describe("exporting a deck", () => {
  it("says what goes and what stays, and copies the code with the holdings when asked", async () => {
    const page = await openAs(browser, from, "/studio.html?window=studio", SIZE);
    await page.getByRole("button", { name: "Export…" }).click();
    const dialog = page.getByRole("dialog", { name: "Export “Night owls”" });
    const text = await dialog.textContent();
    expect(text).toContain("2 components");
    expect(text).toContain("Channel links and tokens — 1 alert sent to a channel leaves as “Toast + sound”");
    expect(text).toContain("Your holdings");

    // A cancelled save dialog says nothing; a saved file and a failed dialog say so.
    const save = dialog.getByRole("button", { name: "Save .deck file" });
    await save.click();
    await page.waitForTimeout(300);
    expect(await dialog.getByRole("status").textContent()).toBe("");
    const path = join(from.data, "..", "owls");
    await call(page, "harness.saveDialog", path);
    await save.click();
    await expect.poll(() => dialog.getByRole("status").textContent()).toBe(`Saved. ${path}.deck`);
    const file = readFileSync(`${path}.deck`, "utf8");
    expect(file).toBe(JSON.stringify(JSON.parse(file), null, 2));
    expect(JSON.parse(file).comps.map((c: { k: string }) => c.k)).toEqual(["lead", "pick"]);
    await call(page, "harness.saveDialogFails", "the save dialog could not be shown");
    await save.click();
    await expect.poll(() => dialog.getByRole("status").textContent()).toBe("Not saved — the save dialog could not be shown");

    await dialog.getByRole("checkbox", { name: "Include my holdings — they arrive as a hand-picked list" }).check();
    expect(await dialog.textContent()).toContain("3 components");
    await dialog.getByRole("button", { name: "Copy as code" }).click();
    const box = dialog.locator("textarea");
    code = await box.inputValue();
    expect(code).toMatch(/^TKW1:[A-Za-z0-9+/]+=*$/);
    expect(await box.getAttribute("readonly")).not.toBeNull();
    await expect.poll(async () => (await call<{ clipboard: string }>(page, "harness.recorded")).clipboard).toBe(code);

    const pkg = JSON.parse(Buffer.from(code.slice(5), "base64").toString("utf8"));
    expect(pkg).toMatchObject({ kind: "tickwell.deck", v: 1, nm: "Night owls", mk: "CR", xsame: "Show both", feeds: [], codes: [] });
    expect(pkg.comps.map((c: { nm: string }) => c.nm)).toEqual(["Top 10 · Most active", "Mine", "Watch <list>"]);
    expect(pkg.alerts[0]).toMatchObject({ ch: "Toast + sound", was: "Telegram message" });

    await page.keyboard.press("Escape");
    expect(await dialog.count()).toBe(0);
    await page.close();
  });
});

describe("importing it in a fresh studio", () => {
  let page: Page;
  beforeAll(async () => {
    page = await openAs(browser, to, "/studio.html?window=studio", SIZE);
    // A first start saves its document once.
    await page.waitForFunction(() => document.body.dataset.phase === "ready");
    for (let i = 0; i < 50 && (await call<string>(page, "StudioLoad")) === ""; i++) await page.waitForTimeout(100);
  });
  afterAll(() => page?.close());

  it("does not open Import for a code pasted into a text field", async () => {
    await page.getByRole("button", { name: "Search" }).click();
    await paste(page, code);
    expect(await page.getByRole("dialog", { name: "Import a deck" }).count()).toBe(0);
    await page.keyboard.press("Escape");
  });

  it("refuses a bad code and adds nothing", async () => {
    await blur(page);
    await paste(page, "TKW1:bm90IGEgZGVjaw==");
    const dialog = page.getByRole("dialog", { name: "Import a deck" });
    expect(await dialog.getByRole("alert").textContent()).toBe("This is not a deck code or a .deck file.");
    expect(await dialog.getByRole("button", { name: "Add as a new deck" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    expect((await stored(page)).decks).toEqual([]);
  });

  it("opens Import for a code pasted elsewhere, previews it and adds it as a new deck", async () => {
    await blur(page);
    await paste(page, code);
    const dialog = page.getByRole("dialog", { name: "Import a deck" });
    const preview = dialog.getByLabel("What arrives");
    const text = await preview.textContent();
    expect(text).toContain("Night owls");
    expect(text).toContain("Mine · Holdings — arrives as a hand-picked list");
    expect(text).toContain("Watch list");
    expect(text).toContain("1 alert, switched off — some need their channel reconnected");
    await dialog.getByRole("button", { name: "Add as a new deck" }).click();
    expect(await dialog.count()).toBe(0);

    // The new deck is the selected one, its name field focused.
    expect(await page.locator(".deck-tabs .tab.on").textContent()).toBe("Night owls");
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toMatch(/^deckname-d\d+$/);
    await expect.poll(async () => (await stored(page)).decks.length, { timeout: 5000 }).toBe(1);
    const doc = await stored(page);
    const [deck] = doc.decks;
    expect(deck).toMatchObject({ nm: "Night owls", mk: "CR", xsame: "Show both", imp: true });
    expect(deck.alerts).toEqual([expect.objectContaining({ c: "up", ch: "Toast + sound", was: "Telegram message", off: true })]);
    const comps = deck.comps.map((id: string) => doc.comps.find((c: { id: string }) => c.id === id));
    expect(comps.map((c: { k: string; nm: string; imp: boolean }) => [c.k, c.nm, c.imp])).toEqual([
      // The first start's component holds the name already: the import's gets a number.
      ["lead", "Top 10 · Most active (2)", true],
      ["pick", "Mine (theirs)", true],
      ["pick", "Watch list", true],
    ]);
    expect(comps[1].list).toEqual(["BTC", "ETH"]);
    // The first start's own component is still there, untouched.
    expect(doc.comps[0]).toMatchObject({ id: "c1", nm: "Top 10 · Most active" });
    expect(doc.comps[0].imp).toBeUndefined();
  });

  it("reads the same deck from a .deck file as a second, separate deck", async () => {
    const pkg = JSON.parse(Buffer.from(code.slice(5), "base64").toString("utf8"));
    await page.getByRole("button", { name: "Import", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Import a deck" });
    await dialog.getByLabel("Or a .deck file").setInputFiles({
      name: "Night-owls.deck", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(pkg, null, 2)),
    });
    await expect.poll(() => dialog.getByLabel("What arrives").textContent()).toContain("Night owls");
    await dialog.getByRole("button", { name: "Add as a new deck" }).click();
    await expect.poll(async () => (await stored(page)).decks.length, { timeout: 5000 }).toBe(2);
    const doc = await stored(page);
    const [a, b] = doc.decks;
    expect(a.id).not.toBe(b.id);
    expect(a.comps.filter((id: string) => b.comps.includes(id))).toEqual([]);
    expect(doc.comps).toHaveLength(7);

    // Each can be told from the other by its name, in the tabs, the lines'
    // lists and the search alike.
    expect(b.nm).toBe("Night owls (2)");
    expect(await page.locator(".deck-tabs .tab[data-deck]").allTextContents()).toEqual(["Night owls", "Night owls (2)"]);
    expect((await page.getByLabel("Deck on line 1").locator("option").allTextContents()).slice(1)).toEqual(["Night owls", "Night owls (2)"]);
    const names = doc.comps.map((c: { nm: string }) => c.nm);
    expect(new Set(names).size).toBe(names.length);
    expect(names).toEqual(expect.arrayContaining(["Top 10 · Most active (3)", "Mine (theirs) (2)", "Watch list (2)"]));
    await page.getByRole("button", { name: "Search" }).click();
    await page.keyboard.type("Night owls");
    await expect.poll(() => page.locator(".hits .hit-label").allTextContents()).toEqual(expect.arrayContaining(["Night owls", "Night owls (2)"]));
    await page.keyboard.press("Escape");
  });
});
