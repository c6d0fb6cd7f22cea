// Keeps the back end in line with the page: 300 ms after the last change,
// one pass saves the document when its text changed, publishes the six
// slots when they changed, sends the settings the user changed here, and
// announces the wanted crypto markets, in that order.
//
// Work the back end did not take (an error, or no answer within the
// bridge's limit) stays the page's: it is what the next pass sends again,
// the page says it is not saved yet, and passes come by themselves, sooner
// at first, until the back end takes it. A failed call never holds up the
// passes after it.
import { serialiseDoc, type StudioDoc } from "./doc";
import { buildSlots, wantedMarkets } from "./publish";
import type { RuleCtx } from "./rules";

export type Caller = (name: string, ...args: unknown[]) => Promise<unknown>;

// A setting the page changed and the back end has not taken yet.
export interface PendingSet {
  key: string;
  value: string;
}

export interface MirrorDeps {
  call: Caller;
  // The document to mirror and what its rules are evaluated against; null
  // while the page must not write (a document it could not read).
  current(): { doc: StudioDoc; ctx: RuleCtx } | null;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  // Settings waiting to be sent with Set (line 0), and what became of one.
  pendingSets?(): PendingSet[];
  setTaken?(set: PendingSet, answer: unknown): void;
  // Why the page's work is not saved yet, or null once it all is.
  onUnsaved?(why: string | null): void;
}

export const MIRROR_DELAY_MS = 300;
// The waits before the passes that send failed work again, the last repeated.
export const RETRY_MS = [1000, 2000, 5000, 10000];

const errorText = (e: unknown) => String(e).replace(/^Error: /, "");

export class Mirror {
  private timer: unknown = null;
  private retryTimer: unknown = null;
  private failures = 0;
  private unsaved: string | null = null;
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

  // No more passes by themselves (the page is going away).
  stop(): void {
    for (const t of [this.timer, this.retryTimer]) if (t !== null) this.deps.clearTimer(t);
    this.timer = this.retryTimer = null;
  }

  // Why the work is not saved yet; null when it is.
  unsavedWhy(): string | null {
    return this.unsaved;
  }

  private async run(): Promise<void> {
    const now = this.deps.current();
    if (!now) return;
    const { call } = this.deps;
    let failed: string | null = null;
    // The first failure of the pass is the one the page shows.
    const attempt = async (what: string, name: string, ...args: unknown[]): Promise<{ ok: boolean; answer?: unknown }> => {
      try {
        return { ok: true, answer: await call(name, ...args) };
      } catch (e) {
        failed ??= `${what}: ${errorText(e)}`;
        return { ok: false };
      }
    };
    const text = serialiseDoc(now.doc);
    if (text !== this.lastDoc && (await attempt("the studio could not be saved", "StudioSave", text)).ok) this.lastDoc = text;
    const slots = buildSlots(now.doc, now.ctx);
    const slotsText = JSON.stringify(slots);
    if (slotsText !== this.lastSlots && (await attempt("the bar's lines could not be sent", "StudioPublish", slots)).ok)
      this.lastSlots = slotsText;
    for (const set of this.deps.pendingSets?.() ?? []) {
      const got = await attempt("a setting could not be saved", "Set", 0, set.key, set.value);
      if (got.ok) this.deps.setTaken?.(set, got.answer);
    }
    // Announced on every pass: one that fails is simply sent with the next.
    await call("WantMarkets", wantedMarkets(now.doc)).catch(() => undefined);
    this.settle(failed);
  }

  private settle(failed: string | null): void {
    if (failed === null) {
      this.failures = 0;
      if (this.retryTimer !== null) this.deps.clearTimer(this.retryTimer);
      this.retryTimer = null;
    } else if (this.retryTimer === null) {
      const wait = RETRY_MS[Math.min(this.failures, RETRY_MS.length - 1)];
      this.failures++;
      this.retryTimer = this.deps.setTimer(() => {
        this.retryTimer = null;
        void this.pass();
      }, wait);
    }
    if (failed !== this.unsaved) {
      this.unsaved = failed;
      this.deps.onUnsaved?.(failed);
    }
  }
}
