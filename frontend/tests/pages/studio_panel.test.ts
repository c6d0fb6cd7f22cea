// The studio's settings panel in Chromium against the real service on the
// fake platform: a broker key connected through the connect dialog against
// the loopback broker host, a Telegram channel set up and tested against a
// loopback Telegram Bot API, the privacy choices mirrored both ways with the
// settings, quiet hours, and the limit of ten exchanges.
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, openAs } from "./bar_helpers";
import { startBroker, type BrokerHost } from "./broker_host";
import { CLOSED, endpointsFile, filesUnder, type EndpointsFile } from "./endpoints";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

const KEY = "PS" + randomBytes(17).toString("hex");
const SECRET = randomBytes(60).toString("base64");
const BOT = `${100000 + randomBytes(2).readUInt16BE()}:${randomBytes(16).toString("hex")}`;

// A loopback Telegram Bot API: sendMessage answers as Telegram does, for one
// known bot token; every other token is refused.
interface Sent {
  path: string;
  body: { chat_id?: unknown; text?: unknown };
}
let telegram: Server;
const sent: Sent[] = [];

let broker: BrokerHost;
let harness: Harness;
let browser: Browser;
let page: Page;
let endpoints: EndpointsFile;

beforeAll(async () => {
  broker = await startBroker(KEY, SECRET);
  telegram = createServer((req, res) => {
    let body = "";
    req.on("data", (b: Buffer) => (body += b.toString()));
    req.on("end", () => {
      const m = /^\/bot([^/]+)\/sendMessage$/.exec(req.url ?? "");
      if (req.method !== "POST" || !m) return res.writeHead(404).end();
      sent.push({ path: req.url!, body: JSON.parse(body || "{}") });
      if (decodeURIComponent(m[1]) !== BOT)
        return res.writeHead(401, { "content-type": "application/json" }).end('{"ok":false,"error_code":401,"description":"Unauthorized"}');
      res.writeHead(200, { "content-type": "application/json" }).end('{"ok":true,"result":{"message_id":1}}');
    });
  });
  await new Promise<void>((res) => telegram.listen(0, "127.0.0.1", res));
  const tgBase = `http://127.0.0.1:${(telegram.address() as AddressInfo).port}`;

  endpoints = endpointsFile({ kisReal: broker.base, kisMock: broker.base, telegram: tgBase, api: `http://${CLOSED}`, plainLoopback: true });
  harness = await startHarness(["--monitors", "1920x1080", "--endpoints", endpoints.path]);
  browser = await startBrowser();
  page = await openAs(browser, harness, "/studio.html?window=studio", { width: 1400, height: 900 });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await harness?.stop();
  await broker?.stop();
  await new Promise((res) => telegram?.close(res));
  endpoints?.remove();
});

const panel = () => page.getByRole("dialog", { name: "Settings" });
async function openSection(name: string): Promise<Locator> {
  if ((await panel().count()) === 0) await page.getByRole("button", { name: "Settings", exact: true }).click();
  await panel().getByRole("navigation", { name: "Sections" }).getByRole("button", { name, exact: true }).click();
  return panel().getByRole("region", { name });
}
const settingsFile = () => JSON.parse(readFileSync(join(harness.data, "settings.json"), "utf8"));

describe("connecting a broker", () => {
  it("shows the broker's error and keeps the dialog open, then connects a practice key", async () => {
    const section = await openSection("Connections");
    expect(await section.textContent()).toContain("No broker connected — stock lists stay empty.");
    await section.getByRole("button", { name: "+ Add a broker" }).click();
    expect(await section.getByRole("button", { name: "Alpaca · later" }).isDisabled()).toBe(true);
    await section.getByRole("button", { name: "Korea Investment", exact: true }).click();

    const dialog = page.getByRole("dialog", { name: "Connect Korea Investment" });
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("App key");
    expect(await dialog.textContent()).toContain("keeps them in your desktop's keyring on this computer");
    await dialog.getByLabel("App key").fill(KEY);
    await dialog.getByLabel("App secret").fill("not the secret");
    expect(await dialog.getByLabel("App secret").getAttribute("type")).toBe("password");
    expect(await dialog.getByRole("radio", { name: "Real account" }).isChecked()).toBe(true);
    await dialog.getByRole("radio", { name: "Practice account" }).check();
    await dialog.getByRole("button", { name: "Try and connect" }).click();
    await expect.poll(() => dialog.getByRole("status").textContent(), { timeout: 10000 }).toMatch(/^Korea Investment refused the key: EGW00105/);

    // Enter in a field tries again.
    await dialog.getByLabel("App secret").fill(SECRET);
    await dialog.getByLabel("App secret").press("Enter");
    await expect
      .poll(() => dialog.getByRole("status").textContent(), { timeout: 10000 })
      .toBe("Connected — Samsung Electronics 005930 · 71000 KRW · -1.25%");
    expect(await call(page, "BrokerList")).toEqual([{ name: "Korea Investment", env: "mock" }]);
    await dialog.getByRole("button", { name: "Done" }).click();
    expect(await dialog.count()).toBe(0);
    await expect.poll(() => section.locator(".broker").textContent()).toContain("key on this computer · mock-trading key");
  });

  it("Escape closes the connect dialog, and only it", async () => {
    const section = await openSection("Connections");
    await section.getByRole("button", { name: "+ Add a broker" }).click();
    await section.getByRole("button", { name: "Korea Investment", exact: true }).click();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog", { name: "Connect Korea Investment" }).count()).toBe(0);
    expect(await panel().count()).toBe(1);
  });

  it("asks before removing the broker, then deletes its key", async () => {
    const section = await openSection("Connections");
    await section.getByRole("button", { name: "Remove Korea Investment" }).click();
    const ask = page.getByRole("alertdialog");
    expect(await ask.locator("h2").textContent()).toBe("Remove Korea Investment? Its key is deleted from this computer.");
    await ask.getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => call(page, "BrokerList")).toEqual([]);
    await expect.poll(() => section.textContent()).toContain("No broker connected — stock lists stay empty.");
  });
});

describe("a Telegram channel", () => {
  const block = () => panel().locator('[data-channel="telegram"]');

  it("reports a refused token in its block and stays unset", async () => {
    await openSection("Alerts");
    await block().getByLabel("Bot token").fill("123:wrong");
    await block().getByLabel("Chat id").fill("4242");
    await block().getByRole("button", { name: "Save and send a test" }).click();
    await expect.poll(() => block().getByRole("status").textContent(), { timeout: 10000 }).toBe("telegram answered 401 — check the token or address");
    expect(await block().getByRole("button", { name: "Save and send a test" }).count()).toBe(1);
  });

  it("is set up with a test message, tested again, and removed", async () => {
    sent.length = 0;
    await block().getByLabel("Bot token").fill(BOT);
    await block().getByLabel("Chat id").fill("4242");
    await block().getByRole("button", { name: "Save and send a test" }).click();
    await expect.poll(() => block().getByRole("status").textContent(), { timeout: 10000 }).toBe("✓ Connected — a test message was sent.");
    expect(sent).toEqual([{ path: `/bot${BOT}/sendMessage`, body: { chat_id: "4242", text: "🔔 Tickwell test — alerts will arrive here." } }]);
    expect(await block().textContent()).toContain("connected");
    expect(await block().textContent()).toContain("chat 4242");
    // The token is the system's now, not the page's.
    expect(await block().locator("input").count()).toBe(0);

    await block().getByRole("button", { name: "Send a test" }).click();
    await expect.poll(() => block().getByRole("status").textContent(), { timeout: 10000 }).toBe("✓ Test sent.");
    expect(sent).toHaveLength(2);

    for (const f of filesUnder(harness.data)) expect(f.text.includes(BOT), `${f.path} holds the bot token`).toBe(false);

    await block().getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => block().getByLabel("Bot token").count()).toBe(1);
    expect(await block().getByRole("status").textContent()).toBe("");
  });
});

describe("settings mirrored with the back end", () => {
  it("sends a privacy choice, and shows a change made elsewhere", async () => {
    const section = await openSection("Data & privacy");
    const errors = section.getByRole("group", { name: "Error reports" });
    expect(await errors.getByRole("radio", { name: "Send", exact: true }).isChecked()).toBe(true);
    await errors.getByRole("radio", { name: "Don't send" }).check();
    await expect.poll(() => settingsFile().errors).toBe("off");
    expect(settingsFile().usage).toBe("on");

    // Another window changes a setting: the "settings" event brings it here.
    await call(page, "Set", 0, "usage", "off");
    const usage = section.getByRole("group", { name: "Usage statistics" });
    await expect.poll(() => usage.getByRole("radio", { name: "Don't send" }).isChecked()).toBe(true);

    await section.getByRole("group", { name: "Keep history" }).getByRole("radio", { name: "90 days" }).check();
    await expect.poll(() => settingsFile().keep).toBe("90");
  });

  it("quiet hours: My hours proposes 21:00 to 06:00, and a changed time sends both", async () => {
    const section = await openSection("Alerts");
    const quiet = section.getByRole("group", { name: "Quiet hours" });
    expect(await quiet.getByRole("radio", { name: "Off" }).isChecked()).toBe(true);
    await quiet.getByRole("radio", { name: "My hours" }).check();
    await expect.poll(() => settingsFile().quiet).toBe("21:00-06:00");
    expect(await section.getByLabel("From").inputValue()).toBe("21:00");
    await section.getByLabel("From").fill("22:30");
    await expect.poll(() => settingsFile().quiet).toBe("22:30-06:00");
    await quiet.getByRole("radio", { name: "23:00–08:00" }).check();
    await expect.poll(() => settingsFile().quiet).toBe("23:00-08:00");
    expect(await section.getByLabel("From").count()).toBe(0);
  });

  it("starts with the system as the autostart setting says, and shows the version", async () => {
    const section = await openSection("App");
    // The Linux build names its own things.
    expect(await section.getByRole("group", { name: "Start with Windows" }).count()).toBe(0);
    await section.getByRole("group", { name: "Start when I sign in" }).getByRole("radio", { name: "Yes" }).check();
    await expect.poll(() => settingsFile().autostart).toBe(true);
    expect(await section.locator(".version").textContent()).toBe(await call<string>(page, "AppVersion"));
  });
});

describe("the system's own words", () => {
  it("names the desktop's keyring and the Linux data folder, never Windows", async () => {
    for (const name of ["Files", "Data & privacy", "App"]) {
      const section = await openSection(name);
      const text = (await section.textContent()) ?? "";
      expect(text, name).not.toContain("Windows");
      if (name !== "App") expect(text, name).toContain("your desktop's keyring");
    }
    const files = await openSection("Files");
    expect(await files.locator(".path").allTextContents()).toEqual(["~/.config/Tickwell", "Wherever you save them", "Your desktop's keyring"]);
  });
});

describe("the exchanges", () => {
  it("with ten chosen, the others cannot be ticked until one is unticked", async () => {
    const section = await openSection("Connections");
    const boxes = section.locator(".exchanges input[type=checkbox]");
    const chosen = () => section.locator(".exchanges input[type=checkbox]:checked").count();
    // A first start has chosen Coinbase; the others are ticked up to ten.
    expect(await chosen()).toBe(1);
    for (let i = 0; (await chosen()) < 10; i++) await boxes.nth(i).check();
    expect(await section.getByRole("status").filter({ hasText: "chosen" }).textContent()).toBe("10 of 10 chosen");
    const free = await boxes.evaluateAll((els) => els.findIndex((e) => !(e as HTMLInputElement).checked));
    expect(await boxes.nth(free).isDisabled()).toBe(true);
    await boxes.nth(0).uncheck();
    expect(await boxes.nth(free).isDisabled()).toBe(false);
  });

  it("an exchange not in this version is requested once and then marked asked", async () => {
    const section = await openSection("Connections");
    await section.getByLabel("Region", { exact: true }).selectOption("Americas");
    await section.locator(".requests summary").click();
    await section.getByRole("button", { name: "Request Bitso" }).click();
    await expect.poll(() => section.locator(".requests").textContent()).toContain("Bitso Americas asked ✓");
    await expect.poll(async () => JSON.parse(await call<string>(page, "StudioLoad")).xreq, { timeout: 5000 }).toEqual(["Bitso"]);
  });
});
