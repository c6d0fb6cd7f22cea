// A back end inside the page that answers every call from a table, as
// quickly as asked: inside the call itself, in the very next task, or only
// after the page has drawn its first frames. It stands where the program's
// WebKit message handler stands, so the page's own bridge carries the calls.
// Start-up must come out the same whichever way the answers come.
//
// As with the real transports, every answer and event but the answer given
// inside the call comes in a task of its own, in the order they were sent.
import type { Page } from "playwright-core";

export const TIMINGS = ["inside the call", "in the next task", "after the first frames"] as const;
export type Timing = (typeof TIMINGS)[number];

export interface QuickBackEnd {
  window: string;
  when: Timing;
  // Answers by operation name; any other call is answered with null.
  answers: Record<string, unknown>;
  // Events sent just before the answer to the named call.
  events?: { before: string; event: string; data: unknown }[];
}

// Installs the back end before any of the page's scripts run; the page
// then records the names of its calls in window.quickCalls.
export async function useQuickBackEnd(page: Page, cfg: QuickBackEnd): Promise<void> {
  await page.addInitScript((c: QuickBackEnd) => {
    type Receive = { receive(msg: unknown): void };
    const w = window as unknown as Record<string, unknown> & { __tickwell?: Receive; quickCalls: string[] };
    w.__tickwellWindow = c.window;
    w.__tickwellToken = "quick";
    w.quickCalls = [];
    const receive = (msg: unknown) => w.__tickwell!.receive(msg);
    // A task of its own, without the clamping of nested timers.
    const queue: unknown[] = [];
    const channel = new MessageChannel();
    channel.port1.onmessage = () => receive(queue.shift());
    const nextTask = (msg: unknown) => {
      queue.push(msg);
      channel.port2.postMessage(null);
    };
    const afterFrames = (msg: unknown) => requestAnimationFrame(() => requestAnimationFrame(() => nextTask(msg)));
    w.webkit = {
      messageHandlers: {
        tickwell: {
          postMessage(text: string) {
            const m = JSON.parse(text) as { id: number; call: string };
            w.quickCalls.push(m.call);
            const result = Object.prototype.hasOwnProperty.call(c.answers, m.call) ? c.answers[m.call] : null;
            const events = (c.events ?? []).filter((e) => e.before === m.call).map((e) => ({ event: e.event, data: e.data }));
            const answer = { id: m.id, result };
            if (c.when === "inside the call") {
              for (const e of events) nextTask(e);
              receive(answer);
            } else {
              const send = c.when === "in the next task" ? nextTask : afterFrames;
              for (const msg of [...events, answer]) send(msg);
            }
          },
        },
      },
    };
  }, cfg);
}
