// Keeps the back end in line with the page: 300 ms after the last change,
// one pass saves the document when its text changed, publishes the six
// slots when they changed, and announces the wanted crypto markets, in
// that order. A failed call is not retried until the next change.
import { serialiseDoc, type StudioDoc } from "./doc";
import { buildSlots, wantedMarkets } from "./publish";
import type { RuleCtx } from "./rules";

export type Caller = (name: string, ...args: unknown[]) => Promise<unknown>;

export interface MirrorDeps {
  call: Caller;
  // The document to mirror and what its rules are evaluated against; null
  // while the page must not write (a document it could not read).
  current(): { doc: StudioDoc; ctx: RuleCtx } | null;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  // What the back end said to the last save or publish: its error text, or
  // null once one went through. The user must hear when decks were not kept.
  onResult?(op: MirrorOp, error: string | null): void;
}

export type MirrorOp = "save" | "publish";

const errorText = (e: unknown) => String(e).replace(/^Error: /, "");

export const MIRROR_DELAY_MS = 300;

export class Mirror {
  private timer: unknown = null;
  private lastDoc: string | null = null;
  private lastSlots: string | null = null;
  private running: Promise<void> = Promise.resolve();

  constructor(private deps: MirrorDeps) {}

  // A newer change restarts the wait.
  schedule(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      void this.pass();
    }, MIRROR_DELAY_MS);
  }

  // Runs one pass now (after any pass still under way).
  pass(): Promise<void> {
    this.running = this.running.then(() => this.run());
    return this.running;
  }

  private async run(): Promise<void> {
    const now = this.deps.current();
    if (!now) return;
    const { call } = this.deps;
    const text = serialiseDoc(now.doc);
    if (text !== this.lastDoc) {
      this.lastDoc = text;
      await this.send("save", () => call("StudioSave", text));
    }
    const slots = buildSlots(now.doc, now.ctx);
    const slotsText = JSON.stringify(slots);
    if (slotsText !== this.lastSlots) {
      this.lastSlots = slotsText;
      await this.send("publish", () => call("StudioPublish", slots));
    }
    await call("WantMarkets", wantedMarkets(now.doc)).catch(() => undefined);
  }

  private async send(op: MirrorOp, run: () => Promise<unknown>): Promise<void> {
    let error: string | null = null;
    try {
      await run();
    } catch (e) {
      error = errorText(e);
    }
    this.deps.onResult?.(op, error);
  }
}
