// Deck codes made to hurt, in Chromium against the real service: whatever
// the import lets through, the back end must then take, as the studio's
// document (StudioSave) and on the bar (StudioPublish). Hand-made codes go
// through the page itself (paste, preview, add, place on a line); fuzzed
// codes go through the reader and the import here and are sent through the
// page's bridge as the studio would send them.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { importPackage, LOCAL_FEED_NOTE, readPackage, TOP_N } from "../../src/studio/deck_package";
import { firstStartDoc, serialiseDoc, type StudioDoc } from "../../src/studio/doc";
import { placeDeck } from "../../src/studio/edits";
import { buildSlots } from "../../src/studio/publish";
import { input, random, toCode } from "../unit/deck_fuzz_inputs";
import { coin, ctx } from "../unit/studio_fixture";
import { call, openAs } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const SIZE = { width: 1400, height: 900 };

let harness: Harness;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  // Coinbase chosen, so that ranked components publish as rules with their counts.
  const start = firstStartDoc();
  const own = { ...start, conn: { ...start.conn, cr: ["Coinbase"] } };
  harness = await startHarness(["--monitors", "1920x1080"], (data) => writeFileSync(join(data, "studio.json"), serialiseDoc(own)));
  browser = await startBrowser();
  page = await openAs(browser, harness, "/studio.html?window=studio", SIZE);
  await page.waitForFunction(() => document.body.dataset.phase === "ready");
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

const paste = (text: string) =>
  page.evaluate((t) => {
    (document.activeElement as HTMLElement | null)?.blur();
    const data = new DataTransfer();
    data.setData("text/plain", t);
    document.body.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);

const stored = async () => JSON.parse(await call<string>(page, "StudioLoad")) as StudioDoc;
const linesFile = () => JSON.parse(readFileSync(join(harness.data, "lines.json"), "utf8"));

// A package as text: JSON.stringify would make a well-formed code of nothing
// here but lone surrogates, which it writes as escapes, as a page would.
const code = (pkg: Record<string, unknown>) => toCode(JSON.stringify({ kind: "tickwell.deck", v: 1, alerts: [], feeds: [], codes: [], ...pkg }));

// Pastes the code, adds it and puts the new deck on line 1 of the first ticker.
async function importAndPlace(text: string, name: string): Promise<void> {
  await paste(text);
  const dialog = page.getByRole("dialog", { name: "Import a deck" });
  await dialog.getByRole("button", { name: "Add as a new deck" }).click();
  expect(await dialog.count()).toBe(0);
  await page.getByLabel("Deck on line 1").selectOption({ label: name });
}

describe("hand-made deck codes through the page", () => {
  it("half of a character pair in the names arrives as U+FFFD, and the studio saves and publishes it", async () => {
    await importAndPlace(
      code({ nm: "Half\ud800pair", mk: "CR", comps: [{ k: "pick", nm: "Pick\udc00ed", list: ["BTC", "ETH\ud83d"], skip: [] }] }),
      "Half\ufffdpair",
    );
    await expect.poll(async () => (await stored()).decks.map((d) => d.nm), { timeout: 5000 }).toContain("Half\ufffdpair");
    const doc = await stored();
    expect(doc.comps.map((c) => c.nm)).toContain("Pick\ufffded");
    await expect.poll(() => linesFile()[0].name, { timeout: 5000 }).toBe("Half\ufffdpair");
    expect(await page.locator(".unsaved").textContent()).toBe("");
  });

  it("top N past any range arrives as 1–50 and publishes", async () => {
    const lead = (nm: string, n: unknown) => ({ k: "lead", nm, n, by: "amt", skip: [], set: "USD", ex: "Coinbase", cat: "All" });
    // 1e19 is written as the integer 10000000000000000000, which once wrapped to a negative count.
    await importAndPlace(
      code({ nm: "Counts", mk: "CR", comps: [lead("Huge", 1e20), lead("Wraps", 1e19), lead("Zero", 0), lead("Below", -7), lead("Many", 5000)] }),
      "Counts",
    );
    await expect.poll(() => linesFile()[0].name, { timeout: 5000 }).toBe("Counts");
    const counts = linesFile()[0].parts.map((p: { rule: { n: number } | null }) => p.rule?.n);
    expect(counts).toEqual([50, 50, 1, 1, 50]);
    for (const n of counts) expect(n).toBeGreaterThanOrEqual(TOP_N.min);
    expect(await page.locator(".unsaved").textContent()).toBe("");
  });

  it("shows each feed's host, and refuses those on this machine or its network", async () => {
    const text = code({
      nm: "Reading",
      mk: "NW",
      comps: [{ k: "nw_mine", nm: "Mine", list: ["Wire", "Router", "Metadata"], skip: [] }],
      feeds: [
        { s: "Wire", feed: "https://wire.example/rss" },
        { s: "Router", feed: "http://192.168.1.1/admin/feed" },
        { s: "Metadata", feed: "http://169.254.169.254/latest/" },
      ],
    });
    await paste(text);
    const dialog = page.getByRole("dialog", { name: "Import a deck" });
    const preview = await dialog.getByLabel("What arrives").textContent();
    expect(preview).toContain("News feeds: Wire · wire.example");
    expect(preview).toContain(`Router · 192.168.1.1 ${LOCAL_FEED_NOTE}`);
    expect(preview).toContain(`Metadata · 169.254.169.254 ${LOCAL_FEED_NOTE}`);
    await dialog.getByRole("button", { name: "Add as a new deck" }).click();
    await expect.poll(async () => (await stored()).myFeeds.map((f) => f.feed), { timeout: 5000 }).toEqual(["https://wire.example/rss"]);
  });

  it("a publish the back end refuses is shown, not swallowed", async () => {
    // Straight at the service, as a spoilt page would: the page's own next
    // publish is what the user sees answered.
    await expect(call(page, "StudioPublish", null)).rejects.toThrow(/wrong type/);
    await page.evaluate(() => {
      const b = (window as unknown as { tickwellBridge: { call(n: string, ...a: unknown[]): Promise<unknown> } }).tickwellBridge;
      const real = b.call.bind(b);
      (window as unknown as { realCall: typeof real }).realCall = real;
      b.call = (n: string, ...a: unknown[]) => (n === "StudioPublish" ? real(n, Array(7).fill({})) : real(n, ...a));
    });
    await page.getByLabel("Deck on line 2").selectOption({ label: "Counts" });
    await expect.poll(() => page.locator(".unsaved").textContent(), { timeout: 5000 }).toContain(
      "Not saved yet — the bar's lines could not be sent: more than 6 lines",
    );
    // Once a publish goes through, the note goes.
    await page.evaluate(() => {
      const w = window as unknown as { realCall: (n: string, ...a: unknown[]) => Promise<unknown>; tickwellBridge: { call: unknown } };
      w.tickwellBridge.call = w.realCall;
    });
    await page.getByLabel("Deck on line 2").selectOption({ label: "Half\ufffdpair" });
    await expect.poll(() => page.locator(".unsaved").textContent(), { timeout: 5000 }).toBe("");
  });
});

describe("fuzzed deck codes through the reader, then the back end", () => {
  it("whatever the import lets through is saved and published", async () => {
    const r = random(20270103);
    const rules = ctx([coin("BTC", 9, 1), coin("ETH", 8, 2), coin("SOL", 7, -1)], ["Coinbase"]);
    let doc = firstStartDoc();
    let ids = 0;
    let accepted = 0;
    for (let run = 0; run < 600; run++) {
      const text = input(r);
      const read = readPackage(text);
      if (read.kind !== "ok") continue;
      accepted++;
      // A user who imports deck after deck; now and then a fresh studio.
      if (accepted % 25 === 0) doc = firstStartDoc();
      const got = importPackage(doc, read.pkg, { comp: () => `c${++ids + 1000}`, deck: () => `d${++ids + 1000}` }, {
        now: 1_800_000_000_000, koreanScope: false, knownSource: () => false,
      });
      doc = placeDeck(got.doc, got.deckId, 0, 0);
      const where = JSON.stringify(text.slice(0, 200));
      await call(page, "StudioSave", serialiseDoc(doc)).catch((e) => {
        throw new Error(`StudioSave refused ${where}: ${String(e)}`);
      });
      await call(page, "StudioPublish", buildSlots(doc, rules)).catch((e) => {
        throw new Error(`StudioPublish refused ${where}: ${String(e)}`);
      });
    }
    expect(accepted).toBeGreaterThan(20);
    expect(JSON.parse(await call<string>(page, "StudioLoad"))).toEqual(JSON.parse(serialiseDoc(doc)));
  }, 120000);
});
