// The pages in real Chromium against the real service on the fake platform:
// the bridge's round trip, events per window, the harness's own calls.
import { readFileSync } from "node:fs";
import { request } from "node:http";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startBrowser, startHarness, type Browser, type Harness } from "./harness";

let harness: Harness;
let browser: Browser;

beforeAll(async () => {
  harness = await startHarness(["--monitors", "1920x1080,1280x1024@1.5"]);
  browser = await startBrowser();
});

afterAll(async () => {
  await browser?.close();
  if (harness) {
    // SIGTERM must end it cleanly, with status 0.
    expect(await harness.stop()).toBe(0);
  }
});

async function open(path: string): Promise<Page> {
  const page = await browser.context.newPage();
  await page.goto(harness.url + path);
  await page.waitForFunction(
    () => document.body.dataset.state === "ready" || document.body.dataset.state === "error",
    undefined,
    { polling: 50 },
  );
  return page;
}

// Calls through the page's own bridge; an error comes back as {error}.
function call(page: Page, name: string, ...args: unknown[]): Promise<unknown> {
  return page.evaluate(
    ([n, a]) => {
      const b = (window as unknown as { tickwellBridge: { call(n: string, ...a: unknown[]): Promise<unknown> } })
        .tickwellBridge;
      return b.call(n as string, ...(a as unknown[])).then(
        (result) => ({ result }),
        (error: unknown) => ({ error }),
      );
    },
    [name, args] as const,
  );
}

// Starts collecting one event's data in the page.
async function collect(page: Page, event: string): Promise<void> {
  await page.evaluate((e) => {
    const w = window as unknown as {
      got?: Record<string, unknown[]>;
      tickwellBridge: { on(e: string, fn: (d: unknown) => void): void };
    };
    w.got ??= {};
    w.got[e] = [];
    w.tickwellBridge.on(e, (d) => w.got![e].push(d));
  }, event);
}

function collected(page: Page, event: string): Promise<unknown[]> {
  return page.evaluate((e) => (window as unknown as { got: Record<string, unknown[]> }).got[e], event);
}

describe("pages against the harness", () => {
  it("changes a setting through the bridge: answer, stored file and the settings event", async () => {
    const page = await open("/settings.html?window=settings");
    await collect(page, "settings");
    const set = (await call(page, "Set", 0, "volume", "30")) as { result: { volume: number } };
    expect(set.result.volume).toBe(30);
    const got = (await call(page, "Settings")) as { result: { volume: number } };
    expect(got.result.volume).toBe(30);
    await expect
      .poll(async () => ((await collected(page, "settings")) as Array<{ volume: number }>).at(-1)?.volume)
      .toBe(30);
    const stored = JSON.parse(readFileSync(join(harness.data, "settings.json"), "utf8"));
    expect(stored.volume).toBe(30);
    await page.close();
  });

  it("passes error texts on unchanged", async () => {
    const page = await open("/settings.html?window=settings");
    expect(await call(page, "Set", 0, "volume")).toEqual({ error: "Set: missing argument 3" });
    expect(await call(page, "NoSuchOperation")).toEqual({ error: "unknown operation" });
    expect(await call(page, "harness.monitors", "wide")).toEqual({ error: expect.stringMatching(/^harness.monitors: /) });
    await page.close();
  });

  it("records the windows, and follows a bound call that shows one", async () => {
    const page = await open("/settings.html?window=settings");
    type Rec = { windows: Array<{ name: string; visible: boolean; bounds: number[] }> };
    const before = ((await call(page, "harness.recorded")) as { result: Rec }).result;
    const byName = (r: Rec) => Object.fromEntries(r.windows.map((w) => [w.name, w]));
    expect(Object.keys(byName(before))).toEqual(["bar", "bar2", "card", "settings", "studio"]);
    expect(byName(before).bar.visible).toBe(true); // the start sequence shows the first bar
    expect(byName(before).studio.visible).toBe(false);

    expect(await call(page, "OpenStudio")).toEqual({ result: null });
    const after = ((await call(page, "harness.recorded")) as { result: Rec }).result;
    expect(byName(after).studio.visible).toBe(true);
    await page.close();
  });

  it("scripts the fake machine through harness calls", async () => {
    const page = await open("/?window=bar");
    type Mon = { monitor: number[]; primary: boolean; dpi: number };
    const monitors = async () =>
      ((await call(page, "harness.recorded")) as { result: { monitors: Mon[] } }).result.monitors;
    // As given on the command line: side by side, the first primary.
    expect(await monitors()).toMatchObject([
      { monitor: [0, 0, 1920, 1080], primary: true, dpi: 96 },
      { monitor: [1920, 0, 3200, 1024], primary: false, dpi: 144 },
    ]);
    expect(await call(page, "harness.cursor", 640, 12)).toEqual({ result: null });
    expect(await call(page, "harness.button", true)).toEqual({ result: null });
    expect(await call(page, "harness.foreground", 4242, "Chrome_WidgetWin_1", [0, 0, 1920, 1080])).toEqual({
      result: null,
    });
    expect(await call(page, "harness.monitors", "2560x1440@1.25,1920x1080+2560+0")).toEqual({ result: null });
    expect((await monitors()).map((m) => m.monitor)).toEqual([
      [0, 0, 2560, 1440],
      [2560, 0, 4480, 1080],
    ]);
    expect(await call(page, "harness.foreground")).toEqual({ result: null });
    await page.close();
  });

  it("delivers an event to its own window only, and a broadcast to all", async () => {
    const card = await open("/card.html?window=card");
    const bar = await open("/?window=bar");
    for (const p of [card, bar]) {
      await collect(p, "card");
      await collect(p, "layout");
    }
    await call(bar, "harness.emit", "card", "BTC", "card");
    await call(bar, "harness.emit", "layout", [{ n: 1 }]);
    await card.waitForFunction(() => (window as unknown as { got: { layout: unknown[] } }).got.layout.length > 0);
    await bar.waitForFunction(() => (window as unknown as { got: { layout: unknown[] } }).got.layout.length > 0);
    expect(await collected(card, "card")).toEqual(["BTC"]);
    expect(await collected(bar, "card")).toEqual([]);
    expect(await collected(bar, "layout")).toEqual([[{ n: 1 }]]);
    await card.close();
    await bar.close();
  });

  it("sets text from outside as text, never as markup", async () => {
    const page = await open("/settings.html?window=settings");
    const name = "<img src=x onerror=alert(1)>";
    await call(page, "harness.emit", "layout", [{ name, kind: "crypto", keys: [], sty: 0 }], "settings");
    await expect.poll(() => page.textContent('[data-tab="1"] .tab-sub')).toBe(name);
    expect(await page.locator("img").count()).toBe(0);
    await page.close();
  });
});

describe("the pages' content security policy", () => {
  it.each(["/index.html?window=bar", "/card.html?window=card", "/settings.html?window=settings", "/studio.html?window=studio"])(
    "%s comes with the policy and breaks none of it",
    async (path) => {
      const page = await browser.context.newPage();
      const violations: string[] = [];
      page.on("console", (m) => {
        if (/Content Security Policy/i.test(m.text())) violations.push(m.text());
      });
      const response = await page.goto(harness.url + path);
      expect(response?.headers()["content-security-policy"]).toContain("script-src 'self'");
      await page.waitForFunction(
        () => document.body.dataset.state === "ready" || document.body.dataset.state === "error",
        undefined,
        { polling: 50 },
      );
      expect(violations).toEqual([]);
      // What the policy refuses: a script written into the page, and a
      // request to another origin.
      const refused = await page.evaluate(async () => {
        const s = document.createElement("script");
        s.textContent = "window.inlineRan = true";
        document.head.appendChild(s);
        let fetched = true;
        try {
          await fetch("http://198.51.100.1/");
        } catch {
          fetched = false;
        }
        return { inline: (window as unknown as { inlineRan?: boolean }).inlineRan === true, fetched };
      });
      expect(refused).toEqual({ inline: false, fetched: false });
      await page.close();
    },
  );
});

describe("the harness's server", () => {
  function get(path: string, headers: Record<string, string> = {}): Promise<{ status: number; type?: string }> {
    return new Promise((res, rej) => {
      const req = request({ host: "127.0.0.1", port: harness.port, path, headers }, (r) => {
        r.resume();
        res({ status: r.statusCode!, type: r.headers["content-type"] });
      });
      req.on("upgrade", (r, socket) => {
        socket.destroy();
        res({ status: r.statusCode! });
      });
      // A refused upgrade may simply be hung up on.
      req.on("error", (e: NodeJS.ErrnoException) => (e.code === "ECONNRESET" ? res({ status: 0 }) : rej(e)));
      req.end();
    });
  }

  const upgrade = (origin?: string, path = "/bridge") =>
    get(path, {
      Connection: "Upgrade",
      Upgrade: "websocket",
      "Sec-WebSocket-Version": "13",
      "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
      ...(origin ? { Origin: origin } : {}),
    });

  it.each([
    ["/", 200, "text/html"],
    ["/index.html?window=bar2", 200, "text/html"],
    ["/no-such-page.html", 404, undefined],
  ])("answers GET %s with %i", async (path, status, type) => {
    const r = await get(path);
    expect(r.status).toBe(status);
    if (type) expect(r.type).toContain(type);
  });

  it("accepts the bridge from its own pages and from programs, refuses other web sites", async () => {
    expect((await upgrade(`http://127.0.0.1:${harness.port}`)).status).toBe(101);
    expect((await upgrade()).status).toBe(101);
    expect((await upgrade("http://evil.example")).status).not.toBe(101);
    expect((await upgrade(undefined, "/elsewhere")).status).not.toBe(101);
  });
});
