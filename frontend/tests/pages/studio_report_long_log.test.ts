// The report over an alert log longer than the part the service reads: the
// newest records are shown, and the report says the older ones are not.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openAs } from "./bar_helpers";
import { endpointsFile, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

let harness: Harness;
let browser: Browser;
let page: Page;
let endpoints: EndpointsFile;

// Some 20 MiB of alert records, one every ten minutes from the start of 2026 on.
function longLog(): { text: string; count: number } {
  const lines: string[] = [];
  let bytes = 0;
  for (let i = 0; bytes < 20 * 1024 * 1024; ++i) {
    const time = new Date(Date.UTC(2026, 0, 1) + i * 600_000).toISOString().replace(".000Z", "+00:00");
    const line = JSON.stringify({
      time, key: "1|r1|BTC", line: 1, mk: "CR", ccy: "USD", deck: "Majors", sym: "BTC", price: 100 + (i % 7), chg: 1.5,
      cond: "up", value: 100, grade: 2, text: "BTC crossed above 100 · now 101 (+1.50%) · Majors", ch: "On the bar only",
      sent: "", act: "blink", quiet: false,
    });
    lines.push(line);
    bytes += line.length + 1;
  }
  return { text: lines.join("\n") + "\n", count: lines.length };
}

const log = longLog();

beforeAll(async () => {
  endpoints = endpointsFile();
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path], (data) =>
    writeFileSync(join(data, "alerts.jsonl"), log.text),
  );
  browser = await startBrowser();
  page = await openAs(browser, harness, "/studio.html?window=studio", { width: 1400, height: 900 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  endpoints?.remove();
});

describe("a report over a long alert log", () => {
  it("shows the newest records and says the older ones are left out", async () => {
    await page.getByRole("tab", { name: "Report" }).click();
    const history = page.locator(".report-view .history");
    await expect.poll(() => history.textContent(), { timeout: 20000 }).toMatch(/only the newest records are shown$/);
    const text = (await history.textContent()) ?? "";
    const shown = Number(/· (\d+) alerts ·/.exec(text)?.[1]);
    expect(shown).toBeGreaterThan(0);
    expect(shown).toBeLessThan(log.count);
    // The oldest record read is not the log's first: the report starts later.
    expect(text).not.toMatch(/^Recording since January 2026/);
  });
});
