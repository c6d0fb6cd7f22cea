import { afterEach, describe, expect, it } from "vitest";
import { serialiseDoc, firstStartDoc } from "../../src/studio/doc";
import { Studio } from "../../src/studio/store";

// A back end that answers StudioLoad and Layout as given and records every call.
function backEnd(load: { text?: string; error?: string }, barOwnsLines = false) {
  const calls: string[] = [];
  const call = async (name: string): Promise<unknown> => {
    calls.push(name);
    if (name === "StudioLoad") {
      if (load.error !== undefined) throw load.error;
      return load.text ?? "";
    }
    if (name === "Layout") return barOwnsLines ? [{ name: "Kept", owned: true }] : [];
    if (name === "BrokerList") return [];
    return null;
  };
  return { call, calls };
}

const MIRRORING = ["StudioSave", "StudioPublish", "WantMarkets"];
const started: Studio[] = [];

async function start(load: { text?: string; error?: string }, barOwnsLines = false) {
  const b = backEnd(load, barOwnsLines);
  const studio = new Studio(b.call);
  started.push(studio);
  await studio.start();
  studio.afterRender();
  await studio.flush();
  return { studio, calls: b.calls };
}

afterEach(() => {
  for (const s of started.splice(0)) s.stop();
});

describe("starting the studio from what StudioLoad gives", () => {
  const saved = serialiseDoc({ ...firstStartDoc(), xreq: ["Bitso"] });

  it.each([
    ["a missing document", { text: "" }, false, "ready", null],
    ["a stored document", { text: saved }, false, "ready", null],
    ["a file the back end cannot read", { error: "cannot read /data/studio.json: not a file" }, false, "blocked", "unreadable"],
    ["a cut-off document", { text: '{"comps":[' }, false, "blocked", "damaged"],
    ["a foreign document", { text: '{"theme":"dark"}' }, false, "blocked", "damaged"],
    ["no document while the bar shows decks", { text: "" }, true, "blocked", "lost"],
  ] as const)("%s", async (_, load, owned, phase, why) => {
    const { studio, calls } = await start(load, owned);
    expect(studio.state.phase).toBe(phase);
    expect(studio.state.blocked?.why ?? null).toBe(why);
    const mirrored = calls.filter((c) => MIRRORING.includes(c));
    // A page that could not load sends nothing that would write or announce.
    expect(mirrored).toEqual(phase === "ready" ? MIRRORING : []);
  });

  it("names the back end's reason for an unreadable file", async () => {
    const { studio } = await start({ error: "cannot read /data/studio.json: not a file" });
    expect(studio.state.blocked?.reason).toBe("cannot read /data/studio.json: not a file");
  });

  it("starts over only when the document was lost, never over one that is there", async () => {
    for (const [load, owned, after] of [
      [{ error: "cannot read /data/studio.json: Permission denied" }, false, "blocked"],
      [{ text: '{"theme":"dark"}' }, false, "blocked"],
      [{ text: "" }, true, "ready"],
    ] as const) {
      const { studio, calls } = await start(load, owned);
      studio.startOver();
      studio.addComp("CR", "pick");
      studio.afterRender();
      await studio.flush();
      expect(studio.state.phase).toBe(after);
      expect(calls.includes("StudioSave")).toBe(after === "ready");
    }
  });
});

describe("the report's records", () => {
  it("hold an announced alert until the back end's record of it can be read, and never twice", async () => {
    const fired = { time: "2027-01-03T10:00:00Z", mk: "CR", deck: "Majors", sym: "BTC", cond: "up", value: 100, price: 101, grade: 2, ch: "Toast + sound" };
    let written: unknown[] = [];
    const handlers = new Map<string, (data: unknown) => void>();
    const studio = new Studio(
      async (name) => (name === "ReportData" ? { alerts: written, changes: [], since: "" } : name === "StudioLoad" ? "" : name === "BrokerList" ? [] : null),
      (event, fn) => (handlers.set(event, fn), () => handlers.delete(event)),
    );
    started.push(studio);
    await studio.start();
    // The event comes before the record is written.
    handlers.get("alert")!(fired);
    await expect.poll(() => studio.state.report?.alerts.map((a) => a.sym)).toEqual(["BTC"]);
    written = [fired];
    await studio.loadReport();
    expect(studio.state.report?.alerts.map((a) => a.sym)).toEqual(["BTC"]);
  });
});
