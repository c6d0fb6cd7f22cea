import { describe, expect, it, vi } from "vitest";
import { CALL_LIMIT_MS, CLOSED_TEXT, createBridge, noAnswerText, type BridgeEnv, type WebSocketInstance } from "../../src/bridge";

// A clock the test moves by hand, handed to the bridge as its timers.
function manualClock() {
  let now = 0;
  let next = 1;
  const timers = new Map<number, { fn: () => void; at: number; ms: number }>();
  return {
    env: {
      setTimeout: (fn: () => void, ms: number) => (timers.set(next, { fn, at: now + ms, ms }), next++),
      clearTimeout: (h: unknown) => void timers.delete(h as number),
    },
    waiting: () => [...timers.values()],
    advance(ms: number) {
      now += ms;
      for (const [h, t] of [...timers]) if (t.at <= now) timers.delete(h), t.fn();
    },
  };
}

// ---- the program's transport: a WebKit script message handler ----

function webkitEnv(windowName?: unknown) {
  const posted: string[] = [];
  const env: BridgeEnv = {
    webkit: { messageHandlers: { tickwell: { postMessage: (m: string) => void posted.push(m) } } },
  };
  if (windowName !== undefined) env.__tickwellWindow = windowName;
  env.__tickwellToken = "t0k3n";
  const sent = () => posted.map((m) => JSON.parse(m) as { id: number; call: string; args: unknown[]; token: string });
  const receive = (msg: unknown) => env.__tickwell!.receive(msg);
  return { env, posted, sent, receive };
}

describe("bridge over WebKit", () => {
  it("posts each call as a JSON string with its id, name, arguments and the window's token", () => {
    const w = webkitEnv("settings");
    const b = createBridge(w.env);
    void b.call("Set", 0, "volume", "30");
    void b.call("Settings");
    expect(w.posted.every((m) => typeof m === "string")).toBe(true);
    const [first, second] = w.sent();
    expect(first).toEqual({ id: first.id, call: "Set", args: [0, "volume", "30"], token: "t0k3n" });
    expect(second).toEqual({ id: second.id, call: "Settings", args: [], token: "t0k3n" });
    expect(second.id).not.toBe(first.id);
  });

  it("resolves each call with its own answer, in any order", async () => {
    const w = webkitEnv();
    const b = createBridge(w.env);
    const a = b.call("A");
    const c = b.call("C");
    const [ia, ic] = w.sent().map((m) => m.id);
    w.receive({ id: ic, result: { px: 1.5 } });
    w.receive({ id: ia, result: [1, "two"] });
    await expect(a).resolves.toEqual([1, "two"]);
    await expect(c).resolves.toEqual({ px: 1.5 });
  });

  it.each([
    ["a missing result", {}, null],
    ["a null result", { result: null }, null],
    ["false", { result: false }, false],
    ["zero", { result: 0 }, 0],
    ["an empty text", { result: "" }, ""],
  ])("resolves with %s as it came", async (_name, answer, expected) => {
    const w = webkitEnv();
    const p = createBridge(w.env).call("X");
    w.receive({ id: w.sent()[0].id, ...answer });
    await expect(p).resolves.toEqual(expected);
  });

  it("rejects with the error text itself", async () => {
    const w = webkitEnv();
    const p = createBridge(w.env).call("ChannelTest", "x");
    w.receive({ id: w.sent()[0].id, error: "The channel did not answer." });
    await expect(p).rejects.toBe("The channel did not answer.");
  });

  it("takes answers given as JSON text too, and ignores strangers", async () => {
    const w = webkitEnv();
    const p = createBridge(w.env).call("X");
    const id = w.sent()[0].id;
    for (const junk of ["not json", 42, null, { id: id + 100, result: 1 }, { event: 7 }]) w.receive(junk);
    w.receive(JSON.stringify({ id, result: "ok" }));
    await expect(p).resolves.toBe("ok");
  });

  it("rejects when posting the message throws", async () => {
    const env: BridgeEnv = {
      webkit: {
        messageHandlers: {
          tickwell: {
            postMessage: () => {
              throw new Error("handler gone");
            },
          },
        },
      },
    };
    await expect(createBridge(env).call("X")).rejects.toMatch("handler gone");
  });

  it("hands events to every listener of that name until it stops listening", () => {
    const w = webkitEnv();
    const b = createBridge(w.env);
    const quotes: unknown[] = [];
    const other = vi.fn();
    const stop = b.on("quotes", (d) => quotes.push(d));
    b.on("layout", other);
    w.receive({ event: "quotes", data: [{ sym: "BTC", line: 1 }] });
    w.receive({ event: "cardclosed" });
    stop();
    w.receive({ event: "quotes", data: [] });
    expect(quotes).toEqual([[{ sym: "BTC", line: 1 }]]);
    expect(other).not.toHaveBeenCalled();
  });

  it("gives an event without data as null, and a failing listener spoils no other", () => {
    const w = webkitEnv();
    const b = createBridge(w.env);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    b.on("cardclosed", () => {
      throw new Error("boom");
    });
    b.on("cardclosed", (d) => seen.push(d));
    w.receive({ event: "cardclosed" });
    expect(seen).toEqual([null]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it.each([
    ["the name the shell set", "card", "card"],
    ["a span window's name", "bar-s2", "bar-s2"],
    ["\"bar\" when the shell set none", undefined, "bar"],
    ["\"bar\" when the name is empty", "", "bar"],
    ["\"bar\" when the name is not text", 3, "bar"],
  ])("knows its window: %s", (_name, given, expected) => {
    expect(createBridge(webkitEnv(given).env).windowName()).toBe(expected);
  });
});

// ---- the harness's transport: a WebSocket at /bridge ----

class FakeSocket implements WebSocketInstance {
  static all: FakeSocket[] = [];
  readyState = 0;
  sent: string[] = [];
  closed = false;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  send(data: string) {
    if (this.readyState !== 1) throw new Error("not open");
    this.sent.push(data);
  }
  close() {
    this.closed = true;
  }
  // ---- the server's side ----
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  answer(msg: unknown) {
    this.onmessage?.({ data: JSON.stringify(msg) });
  }
  drop() {
    this.readyState = 3;
    this.onerror?.({});
    this.onclose?.({});
  }
  messages() {
    return this.sent.map((m) => JSON.parse(m) as Record<string, unknown>);
  }
}

const RECONNECT_MS = 1000;

function socketEnv(search = "", host = "127.0.0.1:4321") {
  FakeSocket.all = [];
  const clock = manualClock();
  const env: BridgeEnv = {
    location: { host, search, protocol: "http:" },
    WebSocket: FakeSocket,
    ...clock.env,
  };
  // The reconnections waiting to run.
  const timers = () => clock.waiting().filter((t) => t.ms === RECONNECT_MS).map((t) => t.fn);
  return { env, timers, clock };
}

describe("bridge over the harness WebSocket", () => {
  it("connects to /bridge on the page's own host", () => {
    const { env } = socketEnv("", "127.0.0.1:39001");
    createBridge(env);
    expect(FakeSocket.all.map((s) => s.url)).toEqual(["ws://127.0.0.1:39001/bridge"]);
  });

  it.each([
    ["?window=settings", "settings"],
    ["?x=1&window=bar2", "bar2"],
    ["", "bar"],
    ["?window=", "bar"],
  ])("takes its window name from %j", (search, expected) => {
    expect(createBridge(socketEnv(search).env).windowName()).toBe(expected);
  });

  it("names its window first, then sends the calls made while connecting, in order", () => {
    const b = createBridge(socketEnv("?window=card").env);
    void b.call("Quote", "BTC");
    void b.call("LinkLabel", "BTC");
    const ws = FakeSocket.all[0];
    expect(ws.sent).toEqual([]);
    ws.open();
    const [hello, q, l] = ws.messages();
    expect(hello).toEqual({ window: "card" });
    expect([q.call, q.args]).toEqual(["Quote", ["BTC"]]);
    expect([l.call, l.args]).toEqual(["LinkLabel", ["BTC"]]);
  });

  it("answers calls, passes errors on as text and hands out events", async () => {
    const b = createBridge(socketEnv("?window=settings").env);
    const ws = FakeSocket.all[0];
    ws.open();
    const set = b.call("Set", 0, "volume", "30");
    const bad = b.call("Set", 0, "volume", "loud");
    const events: unknown[] = [];
    b.on("settings", (d) => events.push(d));
    const [, s, e] = ws.messages();
    ws.answer({ event: "settings", data: { volume: 30 } });
    ws.answer({ id: e.id, error: "Set: argument 3 has the wrong type" });
    ws.answer({ id: s.id, result: { volume: 30 } });
    await expect(set).resolves.toEqual({ volume: 30 });
    await expect(bad).rejects.toBe("Set: argument 3 has the wrong type");
    expect(events).toEqual([{ volume: 30 }]);
  });

  it("fails the calls in flight when the connection drops, then reconnects and names its window again", async () => {
    const { env, timers } = socketEnv("?window=bar2");
    const b = createBridge(env);
    const first = FakeSocket.all[0];
    first.open();
    const lost = b.call("Layout");
    first.drop();
    await expect(lost).rejects.toBe(CLOSED_TEXT);

    const later = b.call("Layout");
    expect(timers()).toHaveLength(1);
    timers()[0]();
    const second = FakeSocket.all[1];
    second.open();
    const [hello, again] = second.messages();
    expect(hello).toEqual({ window: "bar2" });
    second.answer({ id: again.id, result: [] });
    await expect(later).resolves.toEqual([]);
  });

  it("fails clearly with neither transport", () => {
    expect(() => createBridge({})).toThrow(/neither WebKit nor WebSocket/);
  });
});

// ---- a call that gets no answer ----

describe("a call the back end never answers", () => {
  const transports = [
    [
      "over WebKit",
      (limit?: number) => {
        const w = webkitEnv();
        const clock = manualClock();
        Object.assign(w.env, clock.env, limit === undefined ? {} : { __tickwellCallLimitMs: limit });
        const b = createBridge(w.env);
        return { b, clock, ids: () => w.sent().map((m) => m.id), answer: (msg: unknown) => w.receive(msg) };
      },
    ],
    [
      "over the harness WebSocket",
      (limit?: number) => {
        const { env, clock } = socketEnv();
        if (limit !== undefined) env.__tickwellCallLimitMs = limit;
        const b = createBridge(env);
        const ws = FakeSocket.all[0];
        ws.open();
        return { b, clock, ids: () => ws.messages().slice(1).map((m) => m.id as number), answer: (msg: unknown) => ws.answer(msg) };
      },
    ],
  ] as const;

  it.each(transports)("fails %s after the bridge's limit, with a text that names the call", async (_, make) => {
    const { b, clock, ids, answer } = make();
    const hung = b.call("StudioSave", "{}");
    const answered = b.call("Layout");
    answer({ id: ids()[1], result: [] });
    await expect(answered).resolves.toEqual([]);
    let failed: unknown = null;
    hung.catch((e: unknown) => (failed = e));
    clock.advance(CALL_LIMIT_MS - 1);
    await Promise.resolve();
    expect(failed).toBeNull();
    clock.advance(1);
    await expect(hung).rejects.toBe(noAnswerText("StudioSave", CALL_LIMIT_MS));
    expect(noAnswerText("StudioSave", CALL_LIMIT_MS)).toBe("Tickwell did not answer StudioSave within 15 s");
    // The answer that comes too late changes nothing, and the answered call left no timer behind.
    answer({ id: ids()[0], result: null });
    expect(clock.waiting().filter((t) => t.ms === CALL_LIMIT_MS)).toEqual([]);
  });

  it("calls the page's timer functions on the page itself, as a browser requires", async () => {
    const w = webkitEnv();
    const clock = manualClock();
    // A browser's setTimeout throws "Illegal invocation" when called on anything but window.
    w.env.setTimeout = function (this: unknown, fn: () => void, ms: number) {
      if (this !== w.env) throw new TypeError("Illegal invocation");
      return clock.env.setTimeout(fn, ms);
    };
    w.env.clearTimeout = function (this: unknown, h: unknown) {
      if (this !== w.env) throw new TypeError("Illegal invocation");
      clock.env.clearTimeout(h);
    };
    const b = createBridge(w.env);
    const p = b.call("Settings");
    w.receive({ id: w.sent()[0].id, result: {} });
    await expect(p).resolves.toEqual({});
    const hung = b.call("Layout");
    clock.advance(CALL_LIMIT_MS);
    await expect(hung).rejects.toBe(noAnswerText("Layout", CALL_LIMIT_MS));
  });

  it.each(transports)("takes its limit from the page %s", async (_, make) => {
    const { b, clock } = make(250);
    const hung = b.call("Settings");
    clock.advance(250);
    await expect(hung).rejects.toBe("Tickwell did not answer Settings within 250 ms");
  });
});
