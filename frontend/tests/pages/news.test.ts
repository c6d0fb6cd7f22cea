// News headlines from end to end: a loopback feed server stands in for the
// publishers, the real service fetches and reads the feeds, the bar page
// scrolls the headlines, and a click opens the article (recorded by the
// harness instead of a browser).
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";
import { call, openAs, scrollState } from "./bar_helpers";

let harness: Harness;
let browser: Browser;
let bar: Page;
let scratch: string;
let feeds: Server;
let feedBase: string;
const asked: string[] = [];

const now = () => new Date().toUTCString().replace("GMT", "+0000");

// The ECB's press feed at its own path; every other built-in publisher is missing.
const ecbFeed = () => `<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>ECB press</title>
<item><title>Monetary policy decisions &amp;amp; statement</title>
<link>https://www.ecb.europa.eu/press/pr/date/2025/html/decision.en.html</link><pubDate>${now()}</pubDate></item>
</channel></rss>`;
// A feed of the user's own, Atom, with escaped markup in a title.
const ownFeed = () => `<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Own</title>
<entry><title type="html">Rates &lt;b onmouseover="x()"&gt;bold&lt;/b&gt; claim</title>
<link href="https://own.example/articles/42"/><updated>${new Date().toISOString()}</updated></entry>
</feed>`;

beforeAll(async () => {
  feeds = createServer((req, res) => {
    asked.push(req.url ?? "");
    if (req.url === "/rss/press.html") {
      res.writeHead(200, { "content-type": "application/rss+xml" }).end(ecbFeed());
    } else if (req.url === "/own.atom") {
      res.writeHead(200, { "content-type": "application/atom+xml" }).end(ownFeed());
    } else {
      res.writeHead(404).end("missing");
    }
  });
  await new Promise<void>((res) => feeds.listen(0, "127.0.0.1", res));
  feedBase = `http://127.0.0.1:${(feeds.address() as AddressInfo).port}`;

  scratch = mkdtempSync(join(tmpdir(), "tickwell-news-"));
  const endpoints = join(scratch, "endpoints.json");
  const closed = "127.0.0.1:9";
  writeFileSync(
    endpoints,
    JSON.stringify({ coinbaseRest: `http://${closed}`, coinbaseWs: `ws://${closed}`, binanceWs: `ws://${closed}`, news: feedBase }),
  );
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints]);
  browser = await startBrowser();
  bar = await openAs(browser, harness, "/?window=bar", { width: 1200, height: 60 });
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await new Promise<void>((res) => (feeds ? feeds.close(() => res()) : res()));
  rmSync(scratch, { recursive: true, force: true });
});

const newsDeck = () => ({
  line: 1, name: "Headlines", mk: "NW", syms: [], names: {}, alerts: [], both: false,
  parts: [{ syms: [], rule: null, news: { feeds: [
    { name: "European Central Bank", short: "", url: "" },
    { name: "Own", short: "OWN", url: `${feedBase}/own.atom` },
  ], kw: "" } }],
});

const newsItems = () => bar.locator('.line[data-line="1"] .group').first().locator(".item.news");

describe("a news line", () => {
  it("scrolls the publishers' headlines, titles as text", async () => {
    await call(bar, "StudioPublish", [newsDeck()]);
    await expect.poll(() => newsItems().count(), { timeout: 15000 }).toBe(2);
    expect(asked).toContain("/rss/press.html");
    expect(asked).toContain("/own.atom");

    const shown = await newsItems().evaluateAll((els) =>
      els.map((e) => ({ src: e.querySelector(".src")?.textContent, title: e.querySelector(".title")?.textContent })),
    );
    const titles = shown.map((s) => s.title);
    expect(titles).toContain("Monetary policy decisions & statement");
    // Markup in a feed's title is shown as its text, never made into elements.
    expect(titles).toContain('Rates <b onmouseover="x()">bold</b> claim');
    expect(await bar.locator(".line b").count()).toBe(0);
    expect(shown.find((s) => s.title?.startsWith("Rates"))?.src).toBe("OWN");
    expect(shown.find((s) => s.title?.startsWith("Monetary"))?.src).toBe("ECB · FREE AT ECB.EUROPA.EU");

    // The studio lists the headlines per publisher.
    const heads = await call<{ name: string; heads: string[] }[]>(bar, "StudioNews");
    expect(heads.find((h) => h.name === "Own")?.heads).toEqual(['Rates <b onmouseover="x()">bold</b> claim']);
  });

  it("opens the article of a clicked headline", async () => {
    await call(bar, "Set", 0, "mouse", "take");
    await bar.waitForFunction(() => document.body.classList.contains("take"));
    // Resting on the line stops it; then click the headline where it shows.
    const strip = bar.locator('.line[data-line="1"] .strip');
    const sbox = (await strip.boundingBox())!;
    await bar.mouse.move(sbox.x + sbox.width / 2, sbox.y + sbox.height / 2);
    await expect.poll(async () => (await scrollState(bar, 0))?.running ?? false).toBe(false);
    const at = await bar.evaluate(() => {
      const s = document.querySelector('.line[data-line="1"] .strip')!.getBoundingClientRect();
      for (const el of document.querySelectorAll('.line[data-line="1"] .item.news')) {
        if (!el.textContent?.includes("bold")) continue;
        const r = el.getBoundingClientRect();
        const left = Math.max(r.left, s.left), right = Math.min(r.right, s.right);
        if (right - left > 4) return { x: (left + right) / 2, y: r.top + r.height / 2 };
      }
      return null;
    });
    expect(at).not.toBeNull();
    await bar.mouse.click(at!.x, at!.y);
    const opened = async () => (await call<{ opened: string[] }>(bar, "harness.recorded")).opened;
    await expect.poll(async () => (await opened()).at(-1)).toBe("https://own.example/articles/42");
    // No card opens for a headline.
    expect(await bar.locator(".item.open").count()).toBe(0);
  });
});
