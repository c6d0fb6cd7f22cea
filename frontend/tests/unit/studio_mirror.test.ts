import { describe, expect, it } from "vitest";
import { firstStartDoc, serialiseDoc, type StudioDoc } from "../../src/studio/doc";
import { addDeck, newDeck, placeDeck, updateComp } from "../../src/studio/edits";
import { Mirror, MIRROR_DELAY_MS } from "../../src/studio/mirror";
import { coin, ctx } from "./studio_fixture";

// A mirror on a manual clock that records the calls it makes.
function rig(failing: string[] = []) {
  const calls: { name: string; args: unknown[] }[] = [];
  const results: [string, string | null][] = [];
  const timers = new Map<number, { fn: () => void; at: number }>();
  let now = 0;
  let next = 1;
  let doc: StudioDoc | null = firstStartDoc();
  const c = ctx([coin("BTC", 9, 1)], ["Coinbase"]);
  const mirror = new Mirror({
    call: async (name, ...args) => {
      calls.push({ name, args });
      if (failing.includes(name)) throw new Error(`${name} refused`);
    },
    onResult: (op, error) => results.push([op, error]),
    current: () => (doc ? { doc, ctx: c } : null),
    setTimer: (fn, ms) => (timers.set(next, { fn, at: now + ms }), next++),
    clearTimer: (h) => void timers.delete(h as number),
  });
  return {
    mirror,
    calls,
    results,
    failing,
    names: () => calls.map((x) => x.name),
    set: (d: StudioDoc | null) => (doc = d),
    get: () => doc!,
    // Moves the clock and runs the timers that are due, then lets the calls settle.
    async advance(ms: number) {
      now += ms;
      for (const [h, t] of [...timers]) if (t.at <= now) timers.delete(h), t.fn();
      for (let i = 0; i < 10; i++) await Promise.resolve();
    },
  };
}

describe("mirroring the page to the back end", () => {
  it("saves, publishes and announces markets, in that order, 300 ms after the last change", async () => {
    const r = rig();
    r.mirror.schedule();
    await r.advance(MIRROR_DELAY_MS - 1);
    r.mirror.schedule(); // a newer render restarts the wait
    await r.advance(MIRROR_DELAY_MS - 1);
    expect(r.calls).toEqual([]);
    await r.advance(1);
    expect(r.names()).toEqual(["StudioSave", "StudioPublish", "WantMarkets"]);
    expect(r.calls[0].args).toEqual([serialiseDoc(firstStartDoc())]);
    expect((r.calls[1].args[0] as unknown[]).length).toBe(6);
    expect(r.calls[2].args).toEqual([["Coinbase/USD"]]);
  });

  it("sends the document and the slots only when they changed, the markets every time", async () => {
    const r = rig();
    await r.mirror.pass();
    await r.mirror.pass();
    expect(r.names()).toEqual(["StudioSave", "StudioPublish", "WantMarkets", "WantMarkets"]);
    // A change that leaves the slots as they were saves only.
    r.set(updateComp(r.get(), "c1", { nm: "Renamed" }));
    await r.mirror.pass();
    expect(r.names().slice(4)).toEqual(["StudioSave", "WantMarkets"]);
    // A deck on a line changes the slots too.
    r.set(placeDeck(addDeck(r.get(), { ...newDeck("d1", "CR"), comps: ["c1"] }), "d1", 0, 1));
    await r.mirror.pass();
    expect(r.names().slice(6)).toEqual(["StudioSave", "StudioPublish", "WantMarkets"]);
  });

  it("writes nothing while there is no document it may write", async () => {
    const r = rig();
    r.set(null);
    r.mirror.schedule();
    await r.advance(MIRROR_DELAY_MS);
    await r.mirror.pass();
    expect(r.calls).toEqual([]);
  });

  it("does not retry a failed call until the next change", async () => {
    const r = rig(["StudioSave", "StudioPublish"]);
    await r.mirror.pass();
    await r.mirror.pass();
    expect(r.names()).toEqual(["StudioSave", "StudioPublish", "WantMarkets", "WantMarkets"]);
    r.set(updateComp(r.get(), "c1", { nm: "Again" }));
    await r.mirror.pass();
    expect(r.names().slice(4)).toEqual(["StudioSave", "WantMarkets"]);
  });

  it("tells the page what the back end refused, and when a later one went through", async () => {
    const r = rig(["StudioSave", "StudioPublish"]);
    await r.mirror.pass();
    expect(r.results).toEqual([
      ["save", "StudioSave refused"],
      ["publish", "StudioPublish refused"],
    ]);
    r.failing.length = 0;
    r.set(placeDeck(addDeck(r.get(), { ...newDeck("d1", "CR"), comps: ["c1"] }), "d1", 0, 1));
    await r.mirror.pass();
    expect(r.results.slice(2)).toEqual([
      ["save", null],
      ["publish", null],
    ]);
  });
});
