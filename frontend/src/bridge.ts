// The one way every page talks to the back end: call a bound operation by
// name, listen to named events, and know which window this page is.
//
// Two transports carry the same messages, and no page knows which one runs:
// - in the program, a WebKit script message handler named "tickwell": the
//   page posts JSON.stringify({id, call, args}); the native side answers by
//   running window.__tickwell.receive(msg), msg being {id, result},
//   {id, error} or an event {event, data}. The native side sets
//   window.__tickwellWindow to the window's name before the page loads, and
//   window.__tickwellToken to a token that every message must carry (a
//   frame inside the page has no token, so it cannot call);
// - in the harness, a WebSocket at ws://<host>/bridge with the same
//   messages; the window's name comes from "?window=NAME", and the page first
//   sends {window: NAME} so that it gets the events meant for that window.

export type EventHandler = (data: unknown) => void;

export interface Bridge {
  call<T = unknown>(name: string, ...args: unknown[]): Promise<T>;
  // Returns a function that removes the handler again.
  on(event: string, fn: EventHandler): () => void;
  windowName(): string;
}

// A message from the back end: an answer to a call, or an event.
type Incoming = { id: number; result?: unknown; error?: unknown } | { event: string; data?: unknown };

interface MessageHandler {
  postMessage(message: string): void;
}

// The parts of the page's global scope the bridge uses; tests hand in stubs.
export interface BridgeEnv {
  webkit?: { messageHandlers?: { tickwell?: MessageHandler } };
  __tickwellWindow?: unknown;
  __tickwellToken?: unknown;
  __tickwell?: { receive(msg: unknown): void };
  location?: { host: string; search: string; protocol?: string };
  WebSocket?: WebSocketLike;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
  // How long a call may wait for its answer (CALL_LIMIT_MS unless set).
  __tickwellCallLimitMs?: unknown;
}

export interface WebSocketInstance {
  readyState: number;
  send(data: string): void;
  close(): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}
export type WebSocketLike = new (url: string) => WebSocketInstance;

const OPEN = 1;
const DEFAULT_WINDOW = "bar";
const RECONNECT_MS = 1000;
export const CLOSED_TEXT = "the connection to Tickwell was lost";
// A call the back end never answers (it could not read the message, or it
// hangs) fails after this long instead of holding its caller for ever.
export const CALL_LIMIT_MS = 15000;
export const noAnswerText = (call: string, ms: number) =>
  `Tickwell did not answer ${call} within ${ms >= 1000 ? `${Math.round(ms / 1000)} s` : `${ms} ms`}`;

interface Pending {
  resolve(value: unknown): void;
  reject(text: string): void;
  timer: unknown;
}

interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  limitMs: number;
}

function timersOf(env: BridgeEnv): Timers {
  const limit = env.__tickwellCallLimitMs;
  // Called on env itself: a browser's timer functions refuse any other this.
  return {
    set: (fn, ms) => (env.setTimeout ? env.setTimeout(fn, ms) : setTimeout(fn, ms)),
    clear: (h) => (env.clearTimeout ? env.clearTimeout(h) : clearTimeout(h as ReturnType<typeof setTimeout>)),
    limitMs: typeof limit === "number" && limit > 0 ? limit : CALL_LIMIT_MS,
  };
}

// Calls in flight and event subscribers, common to both transports.
class Dispatch {
  private nextId = 1;
  private pending = new Map<number, Pending>();
  private handlers = new Map<string, Set<EventHandler>>();

  constructor(private timers: Timers) {}

  // Registers a call and returns its id with the promise of its answer,
  // which fails once the call has waited for the limit.
  open<T>(name: string): { id: number; promise: Promise<T> } {
    const id = this.nextId++;
    const promise = new Promise<T>((resolve, reject) => {
      const timer = this.timers.set(() => this.fail(id, noAnswerText(name, this.timers.limitMs)), this.timers.limitMs);
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject, timer });
    });
    return { id, promise };
  }

  private take(id: number): Pending | undefined {
    const p = this.pending.get(id);
    if (!p) return undefined;
    this.pending.delete(id);
    this.timers.clear(p.timer);
    return p;
  }

  fail(id: number, text: string): void {
    this.take(id)?.reject(text);
  }

  failAll(text: string): void {
    for (const id of [...this.pending.keys()]) this.fail(id, text);
  }

  subscribe(event: string, fn: EventHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(fn);
    return () => {
      set.delete(fn);
    };
  }

  // Handles one message from the back end; malformed ones are dropped.
  receive(raw: unknown): void {
    let msg: unknown = raw;
    if (typeof raw === "string") {
      try {
        msg = JSON.parse(raw);
      } catch {
        return;
      }
    }
    if (typeof msg !== "object" || msg === null) return;
    const m = msg as Incoming;
    if ("event" in m && typeof m.event === "string") {
      const set = this.handlers.get(m.event);
      if (!set) return;
      for (const fn of [...set]) {
        try {
          fn(m.data ?? null);
        } catch (e) {
          // One faulty listener must not keep the event from the others.
          console.error(`listener of "${m.event}" failed`, e);
        }
      }
      return;
    }
    if ("id" in m && typeof m.id === "number") {
      // An answer after the limit finds its call failed already.
      const p = this.take(m.id);
      if (!p) return;
      if ("error" in m && m.error !== undefined && m.error !== null) p.reject(String(m.error));
      else p.resolve("result" in m ? (m.result ?? null) : null);
    }
  }
}

function webkitBridge(env: BridgeEnv, handler: MessageHandler): Bridge {
  const dispatch = new Dispatch(timersOf(env));
  env.__tickwell = { receive: (msg: unknown) => dispatch.receive(msg) };
  const name = typeof env.__tickwellWindow === "string" && env.__tickwellWindow ? env.__tickwellWindow : DEFAULT_WINDOW;
  const token = typeof env.__tickwellToken === "string" ? env.__tickwellToken : "";
  return {
    call<T>(callName: string, ...args: unknown[]): Promise<T> {
      const { id, promise } = dispatch.open<T>(callName);
      try {
        handler.postMessage(JSON.stringify({ id, call: callName, args, token }));
      } catch (e) {
        dispatch.fail(id, String(e));
      }
      return promise;
    },
    on: (event, fn) => dispatch.subscribe(event, fn),
    windowName: () => name,
  };
}

function socketBridge(env: BridgeEnv, Socket: WebSocketLike): Bridge {
  const timers = timersOf(env);
  const dispatch = new Dispatch(timers);
  const loc = env.location ?? { host: "127.0.0.1", search: "" };
  const name = new URLSearchParams(loc.search).get("window") || DEFAULT_WINDOW;
  const scheme = loc.protocol === "https:" ? "wss:" : "ws:";
  const url = `${scheme}//${loc.host}/bridge`;
  // Calls made while the socket is (re)connecting wait here, in order.
  let waiting: string[] = [];
  let socket: WebSocketInstance | null = null;

  const connect = () => {
    const ws = new Socket(url);
    socket = ws;
    ws.onopen = () => {
      ws.send(JSON.stringify({ window: name }));
      const queued = waiting;
      waiting = [];
      for (const text of queued) ws.send(text);
    };
    ws.onmessage = (ev) => dispatch.receive(ev.data);
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      // Answers to calls made so far can no longer come; later calls wait
      // for the next connection.
      waiting = [];
      dispatch.failAll(CLOSED_TEXT);
      timers.set(connect, RECONNECT_MS);
    };
    ws.onerror = () => {
      /* a close follows */
    };
  };
  connect();

  return {
    call<T>(callName: string, ...args: unknown[]): Promise<T> {
      const { id, promise } = dispatch.open<T>(callName);
      const text = JSON.stringify({ id, call: callName, args });
      if (socket && socket.readyState === OPEN) socket.send(text);
      else waiting.push(text);
      return promise;
    },
    on: (event, fn) => dispatch.subscribe(event, fn),
    windowName: () => name,
  };
}

// Builds the bridge for the given global scope: WebKit's message handler when
// the program provides one, else the harness's WebSocket.
export function createBridge(env: BridgeEnv): Bridge {
  const handler = env.webkit?.messageHandlers?.tickwell;
  if (handler) return webkitBridge(env, handler);
  if (!env.WebSocket) throw new Error("no way to reach the back end: neither WebKit nor WebSocket");
  return socketBridge(env, env.WebSocket);
}

let shared: Bridge | null = null;
function bridge(): Bridge {
  if (!shared) {
    const env = globalThis as unknown as BridgeEnv & { tickwellBridge?: Bridge };
    shared = createBridge(env);
    // Under the harness, browser tests drive the page's own bridge.
    if (!env.webkit?.messageHandlers?.tickwell) env.tickwellBridge = shared;
  }
  return shared;
}

// Calls a bound operation; resolves with its result, rejects with its error text.
export function call<T = unknown>(name: string, ...args: unknown[]): Promise<T> {
  return bridge().call<T>(name, ...args);
}

// Listens to a named event; returns a function that stops listening.
export function on(event: string, fn: EventHandler): () => void {
  return bridge().on(event, fn);
}

// This page's window: "bar", "bar2", "bar-s1", "card", "settings", "studio".
export function windowName(): string {
  return bridge().windowName();
}
