import { describe, expect, it } from "vitest";
import {
  type AudioContextLike,
  type PlayEnv,
  planSound,
  playSound,
  soundOf,
  soundSpan,
} from "../../src/style/sound";

describe("sound plans", () => {
  it("chime has a 0.96 s cycle", () => expect(planSound("chime", 70, "1").cycle).toBeCloseTo(0.96));

  it.each([
    ["1", 1],
    ["3", 3],
    ["25", 20],
    ["0", 1],
    ["x", 1],
    ["", 1],
    ["t10", 10],
    ["t30", 31],
  ])("repeat %s plays %i chime cycles", (repeat, cycles) => expect(planSound("chime", 50, repeat).cycles).toBe(cycles));

  it("volume 0 plays nothing", () => expect(planSound("bell", 0, "3").notes).toHaveLength(0));

  it("unknown sounds are the chime", () => expect(soundOf("kazoo").value).toBe("chime"));

  it("square and sawtooth notes peak at 0.4 of sine notes", () => {
    expect(planSound("ping", 100, "1").notes[0].peak).toBeCloseTo(0.9);
    expect(planSound("coin", 100, "1").notes[0].peak).toBeCloseTo(0.36);
    expect(planSound("alarm", 50, "1").notes[0].peak).toBeCloseTo(0.18);
  });

  it("cycles follow each other after the lead-in", () => {
    const plan = planSound("chime", 70, "2");
    expect(plan.notes.map((n) => n.at)).toEqual([0.02, 0.18, 0.98, 1.14].map((x) => expect.closeTo(x, 6)));
    expect(plan.end).toBeCloseTo(0.02 + 2 * 0.96 + 0.4);
  });

  it("a sound counts as playing for its timed repeat, else 8 s", () => {
    expect(soundSpan("t30")).toBe(30000);
    expect(soundSpan("3")).toBe(8000);
  });
});

// A stub audio context recording what the sound schedules.
function stubAudio() {
  const log: string[] = [];
  let closed = 0;
  const param = (name: string) => ({
    value: 0,
    setValueAtTime: (v: number, t: number) => log.push(`${name}.set ${v} @${t.toFixed(3)}`),
    exponentialRampToValueAtTime: (v: number, t: number) => log.push(`${name}.ramp ${v} @${t.toFixed(3)}`),
  });
  const ctx: AudioContextLike = {
    currentTime: 10,
    destination: "speakers",
    createOscillator: () => ({
      type: "",
      frequency: param("freq"),
      connect: () => undefined,
      start: (t: number) => log.push(`start @${t.toFixed(3)}`),
      stop: (t: number) => log.push(`stop @${t.toFixed(3)}`),
    }),
    createGain: () => ({ gain: param("gain"), connect: () => undefined }),
    createDynamicsCompressor: () => ({
      threshold: param("threshold"),
      knee: param("knee"),
      ratio: param("ratio"),
      attack: param("attack"),
      release: param("release"),
      connect: () => undefined,
    }),
    close: async () => {
      closed++;
    },
  };
  const timers: { fn: () => void; ms: number; cleared: boolean }[] = [];
  const env: PlayEnv = {
    makeContext: () => ctx,
    setTimeout: (fn, ms) => {
      const t = { fn, ms, cleared: false };
      timers.push(t);
      return t;
    },
    clearTimeout: (h) => {
      (h as { cleared: boolean }).cleared = true;
    },
  };
  return { log, env, timers, closed: () => closed };
}

describe("playing a sound", () => {
  it("schedules envelopes and glides on the context's clock", () => {
    const a = stubAudio();
    playSound("drop", 100, "1", a.env);
    expect(a.log).toEqual([
      "freq.set 1400 @10.020",
      "freq.ramp 420 @10.240",
      "gain.set 0.0001 @10.020",
      "gain.ramp 0.9 @10.035",
      "gain.ramp 0.0001 @10.240",
      "start @10.020",
      "stop @10.290",
    ]);
  });

  it("closes itself 0.4 s after the last cycle", () => {
    const a = stubAudio();
    playSound("ping", 50, "3", a.env);
    expect(a.log.filter((l) => l.startsWith("start"))).toHaveLength(3);
    expect(a.timers).toHaveLength(1);
    expect(a.timers[0].ms).toBeCloseTo((0.02 + 3 * 0.6 + 0.4) * 1000);
    a.timers[0].fn();
    expect(a.closed()).toBe(1);
  });

  it("stops early, once", () => {
    const a = stubAudio();
    const stop = playSound("alarm", 80, "t10", a.env);
    stop();
    stop();
    expect(a.closed()).toBe(1);
    expect(a.timers[0].cleared).toBe(true);
  });

  it("volume 0 opens no audio at all", () => {
    let made = 0;
    const a = stubAudio();
    playSound("bell", 0, "1", { ...a.env, makeContext: () => (made++, null) });
    expect(made).toBe(0);
  });
});
