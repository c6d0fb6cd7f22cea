// The studio as a new user first meets it, in Chromium against the real
// service on the fake platform, with no crypto market reachable and a feed
// host on which the ECB's feed answers and every other publisher's fails:
// the first component brings its coins at once, line 1 shows the bar's
// built-in sample, sample figures say they are samples, failed sources are
// named with the back end's reason, and the studio and settings pages come
// back where the user left them when their page loads again.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, openAs } from "./bar_helpers";
import { endpointsFile, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

let feeds: Server;
let endpoints: EndpointsFile;
let harness: Harness;
let browser: Browser;
let studio: Page;

const SIZE = { width: 1600, height: 940 };

const ecbFeed = () => `<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>ECB press</title>
<item><title>Live ECB statement</title><link>https://www.ecb.europa.eu/press/1.html</link>
<pubDate>${new Date().toUTCString().replace("GMT", "+0000")}</pubDate></item>
</channel></rss>`;

beforeAll(async () => {
  feeds = createServer((req, res) => {
    if (req.url === "/rss/press.html") res.writeHead(200, { "content-type": "application/rss+xml" }).end(ecbFeed());
    else res.writeHead(503).end("busy");
  });
  await new Promise<void>((res) => feeds.listen(0, "127.0.0.1", res));
  endpoints = endpointsFile({ news: `http://127.0.0.1:${(feeds.address() as AddressInfo).port}` });
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path]);
  browser = await startBrowser();
  studio = await openAs(browser, harness, "/studio.html?window=studio", SIZE);
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await new Promise((res) => feeds?.close(res));
  endpoints?.remove();
});

const line = (n: number) => studio.locator(`.tline[data-ticker="1"][data-line="${n}"]`);

describe("the first start", () => {
  it("chooses Coinbase, so the first component brings its coins, marked as samples while no market answers", async () => {
    expect(await studio.locator(".conn-line").textContent()).toContain("1 of 10 exchanges");
    await expect.poll(() => call<string>(studio, "StudioLoad")).not.toBe("");
    const doc = JSON.parse(await call<string>(studio, "StudioLoad"));
    expect(doc.conn.cr).toEqual(["Coinbase"]);

    const current = studio.locator(".current");
    expect(await current.locator(".symlist .sym").count()).toBe(10);
    expect(await current.textContent()).not.toContain("is not among your chosen exchanges");
    // The market is not reachable: the figures are the catalogue's samples, and say so.
    expect(await current.locator(".px.sample").count()).toBeGreaterThan(0);
    expect(await current.locator(".px.sample").first().getAttribute("title")).toBe("Sample figure — no live data for it yet");
    const notes = current.locator(".source-notes");
    expect(await notes.textContent()).toContain("Sample prices — no live data for these yet.");
    // Coinbase's market list failed; the back end's reason is named.
    await expect.poll(() => notes.textContent(), { timeout: 15000 }).toMatch(/Coinbase is not answering: .+\./);
  });

  it("shows line 1 as the built-in sample the bar runs, until a deck replaces it", async () => {
    const barLine = (await call<{ name: string; owned: boolean }[]>(studio, "Layout"))[0];
    expect(barLine).toMatchObject({ name: "Sample crypto", owned: false });

    expect(await line(1).locator(".tline-deck").textContent()).toContain("Sample crypto");
    expect(await line(1).locator(".sample-badge").textContent()).toBe("built-in sample");
    expect(await line(1).textContent()).toContain("Choose a deck for this line, or drop one here, to replace it.");
    expect(await studio.getByLabel("Deck on line 1").locator("option").first().textContent()).toBe("replace with…");
    expect(await line(1).locator(".preview li").first().getAttribute("data-sym")).toBe("BTC");
    expect(await line(1).locator(".preview li.sample").count()).toBeGreaterThan(0);
    expect(await line(2).locator(".sample-badge").count()).toBe(0);
    // Nothing made yet: the list of decks off the bar says so rather than "every deck is on the bar".
    expect(await studio.locator(".col4 .tip").textContent()).toBe("No decks yet — make one in ③.");

    // A deck on line 2: the bar drops the sample, and the studio follows.
    await studio.getByRole("button", { name: "+ New" }).click();
    await studio.getByLabel("Deck name").fill("Starter");
    await studio.locator(".deck-syms").getByRole("checkbox", { name: "Top 10 · Most active" }).check();
    await studio.getByLabel("Deck on line 2").selectOption({ label: "Starter" });
    await expect.poll(() => line(1).locator(".tline-deck").textContent(), { timeout: 10000 }).toBe("Drop a deck here");
    expect(await line(1).locator(".sample-badge").count()).toBe(0);
    expect((await call<{ name: string }[]>(studio, "Layout")).map((l) => l.name)).toEqual(["Starter"]);

    // Taken off again, the sample is back on the bar and in the studio.
    await line(2).getByRole("button", { name: "Take off" }).click();
    await expect.poll(() => line(1).locator(".tline-deck").textContent(), { timeout: 10000 }).toContain("Sample crypto");
  });

  it("names the feeds that failed with the reason, and marks their sample headlines", async () => {
    await studio.locator('.mtab[data-mk="NW"]').click();
    await studio.getByRole("button", { name: "New checked by us component" }).click();
    await studio.locator(".pubs").getByRole("checkbox", { name: "European Central Bank" }).check();
    await studio.locator(".pubs").getByRole("checkbox", { name: "Federal Reserve" }).check();
    await studio.getByRole("button", { name: "+ New" }).click();
    await studio.getByLabel("Deck name").fill("Reading");
    await studio.locator(".deck-syms").getByRole("checkbox").first().check();
    await studio.getByLabel("Deck on line 3").selectOption({ label: "Reading" });
    // Live data is not polled while a list has the focus.
    await studio.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

    const notes = line(3).locator(".source-notes");
    await expect.poll(() => notes.textContent(), { timeout: 15000 }).toContain("Fed could not be read: HTTP 503.");
    expect(await notes.textContent()).not.toContain("ECB could not be read");
    expect(await notes.textContent()).toContain("Sample headlines — not read from the feed yet.");
    // The ECB's headline is live; the Fed's are the catalogue's samples, marked.
    const ecb = line(3).locator(".preview li", { hasText: "Live ECB statement" });
    await expect.poll(() => ecb.count(), { timeout: 15000 }).toBe(1);
    expect(await ecb.getAttribute("class")).toBeNull();
    const fed = line(3).locator(".preview li.sample");
    expect(await fed.count()).toBeGreaterThan(0);
    expect(await fed.allTextContents()).toEqual(expect.arrayContaining([expect.stringMatching(/^Fed /)]));
    // The deck's own result says the same.
    expect(await studio.locator(".result .source-notes").textContent()).toContain("Fed could not be read: HTTP 503.");
  });
});

// A page opened again, as the window does after it let its page go.
async function reopen(page: Page, path: string, size: { width: number; height: number }): Promise<Page> {
  await page.close();
  return openAs(browser, harness, path, size);
}

describe("a page that loads again", () => {
  it("brings the studio back to its market, selection, deck tab and scroll position", async () => {
    const small = { width: 1200, height: 700 };
    await studio.setViewportSize(small);
    await studio.locator('.mtab[data-mk="CR"]').click();
    await studio.locator(".comp-main", { hasText: "Top 10 · Most active" }).click();
    await studio.getByRole("tab", { name: /^Alerts/ }).click();
    const editor = studio.locator('[data-scroll="editor"]');
    await editor.evaluate((el) => (el.scrollTop = 60));
    const scrolled = await editor.evaluate((el) => el.scrollTop);
    expect(scrolled).toBe(60);
    await expect
      .poll(async () => JSON.parse((await call<string>(studio, "PageState", "studio")) || "{}").scroll?.editor)
      .toBe(scrolled);
    // The market and the selection live in the studio document, saved on every change.
    await expect.poll(async () => JSON.parse(await call<string>(studio, "StudioLoad")).mk).toBe("CR");

    studio = await reopen(studio, "/studio.html?window=studio", small);
    await expect.poll(() => studio.locator(".mtab.on").getAttribute("data-mk")).toBe("CR");
    expect(await studio.locator(".comp.on .comp-name").textContent()).toBe("Top 10 · Most active");
    expect(await studio.getByRole("tab", { name: /^Alerts/ }).getAttribute("aria-selected")).toBe("true");
    await expect.poll(() => studio.locator('[data-scroll="editor"]').evaluate((el) => el.scrollTop)).toBe(scrolled);
  });

  it("brings the settings back to their tab and scroll position", async () => {
    const size = { width: 980, height: 520 };
    let settings = await openAs(browser, harness, "/settings.html?window=settings", size);
    await settings.locator('[data-tab="2"]').click();
    const content = settings.locator("main.content");
    await content.evaluate((el) => (el.scrollTop = 200));
    const scrolled = await content.evaluate((el) => el.scrollTop);
    expect(scrolled).toBeGreaterThan(100);
    await expect.poll(async () => JSON.parse((await call<string>(settings, "PageState", "settings")) || "{}")).toEqual({ tab: 2, scroll: scrolled });

    settings = await reopen(settings, "/settings.html?window=settings", size);
    expect(await settings.locator('[data-tab="2"]').getAttribute("class")).toContain("current");
    await expect.poll(() => settings.locator("main.content").evaluate((el) => el.scrollTop)).toBe(scrolled);
    await settings.close();
  });
});
