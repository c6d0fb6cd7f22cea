// The studio's work when the back end does not take it, in Chromium against
// the real service on the fake platform: the page's bridge reaches the
// harness through a relay that makes StudioSave fail, or holds back its
// answer, for as long as the test says. The studio says its work is not
// saved, keeps it, and saves it once the back end takes it again; later
// changes are saved as before.
import type { Page, WebSocketRoute } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call } from "./bar_helpers";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

// The bridge's limit in these pages, instead of its usual 15 s.
const LIMIT_MS = 2000;

let harness: Harness;
let browser: Browser;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080"]);
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
});

type Fault = "none" | "error" | "no answer";

// A studio page whose StudioSave calls meet the fault of the moment.
async function openStudio(): Promise<{ page: Page; fault(f: Fault): void }> {
  let fault: Fault = "none";
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.addInitScript((ms) => ((window as unknown as { __tickwellCallLimitMs: number }).__tickwellCallLimitMs = ms), LIMIT_MS);
  await page.routeWebSocket(/\/bridge$/, (ws: WebSocketRoute) => {
    const server = ws.connectToServer();
    ws.onMessage((text) => {
      const msg = typeof text === "string" ? (JSON.parse(text) as { id?: number; call?: string }) : {};
      if (msg.call !== "StudioSave" || fault === "none") return server.send(text);
      if (fault === "error") ws.send(JSON.stringify({ id: msg.id, error: "the disk is full" }));
      // "no answer": the message is lost on its way.
    });
    server.onMessage((text) => ws.send(text));
  });
  await page.goto(harness.url + "/studio.html?window=studio");
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  // The first start saves its document once.
  await expect.poll(() => call<string>(page, "StudioLoad"), { timeout: 5000 }).not.toBe("");
  return { page, fault: (f) => (fault = f) };
}

const saved = async (page: Page) => JSON.parse(await call<string>(page, "StudioLoad")) as { comps: { nm: string }[] };
const names = async (page: Page) => (await saved(page)).comps.map((c) => c.nm);

async function newComponent(page: Page, name: string): Promise<void> {
  await page.getByRole("button", { name: "New picked by hand component" }).click();
  await page.getByLabel("Name", { exact: true }).fill(name);
  await page.keyboard.press("Tab");
}

describe.each([
  ["fails", "error", "the studio could not be saved: the disk is full"],
  ["gets no answer", "no answer", `the studio could not be saved: Tickwell did not answer StudioSave within ${LIMIT_MS / 1000} s`],
] as const)("a StudioSave that %s", (_, fault, why) => {
  it("leaves the studio saying its work is not saved until the back end takes it, and later changes are saved", async () => {
    const { page, fault: setFault } = await openStudio();
    // One harness for both cases: names of their own.
    const kept = `Kept (${fault})`;
    const later = `Afterwards (${fault})`;
    const status = page.locator("p.unsaved");
    expect(await status.textContent()).toBe("");
    setFault(fault);
    await newComponent(page, kept);
    await expect.poll(() => status.textContent(), { timeout: LIMIT_MS + 5000 }).toContain(`Not saved yet — ${why}.`);
    expect(await names(page)).not.toContain(kept);
    // Other work goes on meanwhile: the lines are still published.
    expect(await page.getByRole("tab", { name: /^Crypto/ }).count()).toBe(1);

    // The back end takes the document again: the kept work is saved by itself.
    setFault("none");
    await expect.poll(() => names(page), { timeout: 15000 }).toContain(kept);
    await expect.poll(() => status.textContent(), { timeout: 5000 }).toBe("");

    await newComponent(page, later);
    await expect.poll(() => names(page), { timeout: 5000 }).toContain(later);
    await page.close();
  }, 40000);
});
