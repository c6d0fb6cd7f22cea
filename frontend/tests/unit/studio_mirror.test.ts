import { describe, expect, it } from "vitest";
import { firstStartDoc, serialiseDoc, type StudioDoc } from "../../src/studio/doc";
import { addDeck, newDeck, placeDeck, updateComp } from "../../src/studio/edits";
import { Mirror, MIRROR_DELAY_MS, RETRY_MS } from "../../src/studio/mirror";
import { coin, ctx } from "./studio_fixture";

// A mirror on a manual clock that records the calls it makes; the calls
// named in failing fail while they are listed there.
function rig(failing: string[] = []) {
  const calls: { name: string; args: unknown[] }[] = [];
  const timers = new Map<number, { fn: () => void; at: number }>();
  const unsaved: (string | null)[] = [];
  const pending: { key: string; value: string }[] = [];
  const taken: unknown[] = [];
  let now = 0;
  let next = 1;
  let doc: StudioDoc | null = firstStartDoc();
  const c = ctx([coin("BTC", 9, 1)], ["Coinbase"]);
  const mirror = new Mirror({
    call: async (name, ...args) => {
      calls.push({ name, args });
      if (failing.includes(name)) throw new Error(`${name} went wrong`);
      return name === "Set" ? { [args[1] as string]: args[2] } : null;
    },
    current: () => (doc ? { doc, ctx: c } : null),
    setTimer: (fn, ms) => (timers.set(next, { fn, at: now + ms }), next++),
    clearTimer: (h) => void timers.delete(h as number),
    pendingSets: () => [...pending],
    setTaken: (set, answer) => {
      pending.splice(pending.indexOf(set), 1);
      taken.push(answer);
    },
    onUnsaved: (why) => unsaved.push(why),
  });
  return {
    mirror,
    calls,
    unsaved,
    pending,
    taken,
    failing,
    names: () => calls.map((x) => x.name),
    set: (d: StudioDoc | null) => (doc = d),
    get: () => doc!,
    // Moves the clock and runs the timers that are due, then lets the calls settle.
    async advance(ms: number) {
      now += ms;
      for (const [h, t] of [...timers]) if (t.at <= now) timers.delete(h), t.fn();
      for (let i = 0; i < 20; i++) await Promise.resolve();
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

  it("keeps failed work, says what failed, and sends it again by itself, sooner at first", async () => {
    const r = rig(["StudioSave", "StudioPublish"]);
    await r.mirror.pass();
    expect(r.names()).toEqual(["StudioSave", "StudioPublish", "WantMarkets"]);
    expect(r.unsaved).toEqual(["the studio could not be saved: StudioSave went wrong"]);
    expect(r.mirror.unsavedWhy()).toBe("the studio could not be saved: StudioSave went wrong");
    // The passes that try again come after 1 s, then 2 s, then 5 s.
    for (const wait of RETRY_MS.slice(0, 3)) {
      const before = r.calls.length;
      await r.advance(wait - 1);
      expect(r.calls.length).toBe(before);
      await r.advance(1);
      expect(r.names().slice(before)).toEqual(["StudioSave", "StudioPublish", "WantMarkets"]);
    }
    // A change meanwhile is in the same work: the newest document is what goes.
    r.set(updateComp(r.get(), "c1", { nm: "Newest" }));
    r.failing.splice(0);
    await r.advance(RETRY_MS[3]);
    const saved = r.calls.filter((x) => x.name === "StudioSave").at(-1)!;
    expect(JSON.parse(saved.args[0] as string).comps[0].nm).toBe("Newest");
    expect(r.unsaved).toEqual(["the studio could not be saved: StudioSave went wrong", null]);
    // Taken: nothing more is sent until the next change, and no pass comes by itself.
    const before = r.calls.length;
    await r.mirror.pass();
    expect(r.names().slice(before)).toEqual(["WantMarkets"]);
    await r.advance(60000);
    expect(r.calls.length).toBe(before + 1);
  });

  it("sends what failed in one step while the other steps go through, and says the first failure", async () => {
    const r = rig(["StudioPublish", "Set"]);
    r.pending.push({ key: "usage", value: "off" });
    await r.mirror.pass();
    expect(r.names()).toEqual(["StudioSave", "StudioPublish", "Set", "WantMarkets"]);
    expect(r.unsaved).toEqual(["the bar's lines could not be sent: StudioPublish went wrong"]);
    r.failing.splice(0, 1); // StudioPublish works again, Set not yet
    await r.advance(RETRY_MS[0]);
    expect(r.names().slice(4)).toEqual(["StudioPublish", "Set", "WantMarkets"]);
    expect(r.unsaved.at(-1)).toBe("a setting could not be saved: Set went wrong");
    r.failing.splice(0);
    await r.advance(RETRY_MS[1]);
    expect(r.names().slice(7)).toEqual(["Set", "WantMarkets"]);
    expect(r.taken).toEqual([{ usage: "off" }]);
    expect(r.pending).toEqual([]);
    expect(r.unsaved.at(-1)).toBeNull();
  });

  it("is not held up by a call that never answers once the bridge gives up on it", async () => {
    // The bridge fails a call after its limit; until then later passes wait their turn.
    let giveUp: (e: unknown) => void = () => undefined;
    const calls: string[] = [];
    const mirror = new Mirror({
      call: (name) => {
        calls.push(name);
        if (name === "StudioSave" && calls.length === 1) return new Promise((_, reject) => (giveUp = reject));
        return Promise.resolve(null);
      },
      current: () => ({ doc: firstStartDoc(), ctx: ctx([]) }),
      setTimer: () => 0,
      clearTimer: () => undefined,
    });
    const first = mirror.pass();
    const second = mirror.pass();
    await Promise.resolve();
    expect(calls).toEqual(["StudioSave"]);
    giveUp("Tickwell did not answer StudioSave within 15 s");
    await first;
    await second;
    expect(mirror.unsavedWhy()).toBeNull();
    expect(calls).toEqual(["StudioSave", "StudioPublish", "WantMarkets", "StudioSave", "WantMarkets"]);
  });
});
