// The alert sounds, synthesised with Web Audio: each sound is a few notes
// (frequency, start, duration, waveform) played in cycles through a
// compressor. planSound computes the whole schedule as plain data; playSound
// hands it to an audio context and returns the function that silences it.
import { type Choice, pick } from "./table";

export type Wave = "sine" | "triangle" | "square" | "sawtooth";

export interface Note {
  freq: number;
  start: number;
  dur: number;
  wave: Wave;
  // The frequency the note glides to (exponentially) by its end.
  glideTo?: number;
}

export interface SoundChoice extends Choice {
  notes: readonly Note[];
}

const n = (freq: number, start: number, dur: number, wave: Wave, glideTo?: number): Note =>
  glideTo === undefined ? { freq, start, dur, wave } : { freq, start, dur, wave, glideTo };

export const SOUNDS: readonly SoundChoice[] = [
  { value: "chime", label: "Chime", notes: [n(880, 0, 0.45, "sine"), n(1320, 0.16, 0.45, "sine")] },
  { value: "bell", label: "Bell", notes: [n(1046, 0, 1.1, "sine"), n(2093, 0, 0.6, "sine"), n(1568, 0, 0.8, "sine")] },
  { value: "ping", label: "Ping", notes: [n(1760, 0, 0.25, "sine")] },
  { value: "soft", label: "Soft", notes: [n(523, 0, 0.7, "triangle"), n(659, 0.22, 0.7, "triangle")] },
  { value: "rise", label: "Rising", notes: [n(660, 0, 0.16, "sine"), n(880, 0.14, 0.16, "sine"), n(1175, 0.28, 0.32, "sine")] },
  { value: "fall", label: "Falling", notes: [n(1175, 0, 0.16, "sine"), n(880, 0.14, 0.16, "sine"), n(660, 0.28, 0.32, "sine")] },
  { value: "coin", label: "Coin", notes: [n(988, 0, 0.09, "square"), n(1319, 0.08, 0.35, "square")] },
  { value: "beep", label: "Beep", notes: [n(1000, 0, 0.12, "square"), n(1000, 0.2, 0.12, "square")] },
  {
    value: "alarm",
    label: "Alarm",
    notes: [n(880, 0, 0.14, "sawtooth"), n(660, 0.16, 0.14, "sawtooth"), n(880, 0.32, 0.14, "sawtooth"), n(660, 0.48, 0.14, "sawtooth")],
  },
  { value: "drop", label: "Drop", notes: [n(1400, 0, 0.22, "sine", 420)] },
];

export function soundOf(value: unknown): SoundChoice {
  return pick(SOUNDS, value);
}

const LEAD_IN = 0.02; // seconds from now to the first note
const CYCLE_GAP = 0.35; // silence after a cycle's last note ends
const ATTACK = 0.015;
const FLOOR = 0.0001; // exponential ramps cannot reach zero
const STOP_AFTER = 0.05; // an oscillator stops this long after its note ends
const CLOSE_AFTER = 0.4; // the whole sound closes this long after its last cycle

// Seconds of a timed repeat ("t30" → 30), or null for a counted one.
export function timedSeconds(repeat: unknown): number | null {
  const m = /^t(\d+)$/.exec(typeof repeat === "string" ? repeat : "");
  return m ? Number(m[1]) : null;
}

// How long a sound counts as playing after it starts: the timed repeat's
// seconds, else 8 seconds.
export function soundSpan(repeat: unknown): number {
  return (timedSeconds(repeat) ?? 8) * 1000;
}

export interface ScheduledNote extends Note {
  at: number; // seconds after the sound's start
  peak: number;
}

export interface SoundPlan {
  cycle: number;
  cycles: number;
  notes: ScheduledNote[];
  // Seconds after the start when the sound closes itself.
  end: number;
}

function cycleCount(repeat: unknown, cycle: number): number {
  const timed = timedSeconds(repeat);
  if (timed !== null) return Math.max(1, Math.round(timed / cycle));
  const count = typeof repeat === "string" && /^\s*-?\d+\s*$/.test(repeat) ? parseInt(repeat, 10) : NaN;
  if (Number.isNaN(count)) return 1;
  return Math.min(20, Math.max(1, count));
}

// The full schedule of a sound at a volume (0–100) and repeat; no notes at
// volume 0. Times are seconds from the moment of playing.
export function planSound(sound: unknown, volume: number, repeat: unknown): SoundPlan {
  const choice = soundOf(sound);
  const cycle = Math.max(...choice.notes.map((x) => x.start + x.dur)) + CYCLE_GAP;
  const cycles = cycleCount(repeat, cycle);
  const level = (Math.min(100, Math.max(0, volume)) / 100) * 0.9;
  const notes: ScheduledNote[] = [];
  if (level > 0) {
    for (let c = 0; c < cycles; c++) {
      for (const note of choice.notes) {
        const loud = note.wave === "square" || note.wave === "sawtooth";
        notes.push({ ...note, at: LEAD_IN + c * cycle + note.start, peak: loud ? level * 0.4 : level });
      }
    }
  }
  return { cycle, cycles, notes, end: LEAD_IN + cycles * cycle + CLOSE_AFTER };
}

// The part of Web Audio the sounds use; tests hand in a stub.
export interface AudioParamLike {
  setValueAtTime(value: number, time: number): unknown;
  exponentialRampToValueAtTime(value: number, time: number): unknown;
  value: number;
}
export interface AudioNodeLike {
  connect(dest: unknown): unknown;
}
export interface OscillatorLike extends AudioNodeLike {
  type: string;
  frequency: AudioParamLike;
  start(when: number): void;
  stop(when: number): void;
}
export interface GainLike extends AudioNodeLike {
  gain: AudioParamLike;
}
export interface CompressorLike extends AudioNodeLike {
  threshold: AudioParamLike;
  knee: AudioParamLike;
  ratio: AudioParamLike;
  attack: AudioParamLike;
  release: AudioParamLike;
}
export interface AudioContextLike {
  currentTime: number;
  destination: unknown;
  state?: string;
  createOscillator(): OscillatorLike;
  createGain(): GainLike;
  createDynamicsCompressor(): CompressorLike;
  close(): Promise<void>;
}

export interface PlayEnv {
  makeContext: () => AudioContextLike | null;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

function browserEnv(): PlayEnv {
  return {
    makeContext: () => {
      const Ctor =
        (globalThis as { AudioContext?: new () => AudioContextLike }).AudioContext ??
        (globalThis as { webkitAudioContext?: new () => AudioContextLike }).webkitAudioContext;
      if (!Ctor) return null;
      try {
        return new Ctor();
      } catch {
        return null;
      }
    },
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  };
}

export type StopSound = () => void;

const nothing: StopSound = () => {};

// Plays a sound and returns the function that stops it early. Volume 0 (or
// a page without audio) plays nothing.
export function playSound(sound: unknown, volume: number, repeat: unknown, env: PlayEnv = browserEnv()): StopSound {
  const plan = planSound(sound, volume, repeat);
  if (plan.notes.length === 0) return nothing;
  const ctx = env.makeContext();
  if (!ctx) return nothing;

  const t0 = ctx.currentTime;
  const comp = ctx.createDynamicsCompressor();
  comp.threshold.value = -6;
  comp.knee.value = 4;
  comp.ratio.value = 12;
  comp.attack.value = 0.002;
  comp.release.value = 0.12;
  comp.connect(ctx.destination);

  for (const note of plan.notes) {
    const start = t0 + note.at;
    const end = start + note.dur;
    const osc = ctx.createOscillator();
    osc.type = note.wave;
    osc.frequency.setValueAtTime(note.freq, start);
    if (note.glideTo !== undefined) osc.frequency.exponentialRampToValueAtTime(note.glideTo, end);
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(FLOOR, start);
    gain.gain.exponentialRampToValueAtTime(note.peak, start + ATTACK);
    gain.gain.exponentialRampToValueAtTime(FLOOR, end);
    osc.connect(gain);
    gain.connect(comp);
    osc.start(start);
    osc.stop(end + STOP_AFTER);
  }

  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    env.clearTimeout(timer);
    ctx.close().catch(() => {});
  };
  const timer = env.setTimeout(close, plan.end * 1000);
  return close;
}
