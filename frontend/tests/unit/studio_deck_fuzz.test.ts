// The deck package reader against mutated codes and .deck files: it never
// throws, rejects with one of its three texts, and whatever it accepts keeps
// within the cleaning limits and imports into a document that reads back.
// A short seeded run belongs to the unit tests; DECK_FUZZ_SECONDS=N runs
// for N seconds instead (DECK_FUZZ_SEED picks the seed).
import { describe, expect, it } from "vitest";
import {
  feedHost, importPackage, LIMITS, NOT_A_DECK, NOT_TICKWELL, readPackage, TOO_LARGE, TOP_N, wellFormed, type DeckPackage,
} from "../../src/studio/deck_package";
import { firstStartDoc, loadDoc, serialiseDoc } from "../../src/studio/doc";
import { input, random, seeds, toCode } from "./deck_fuzz_inputs";

const SECONDS = Number(process.env.DECK_FUZZ_SECONDS ?? 0);
const SEED = Number(process.env.DECK_FUZZ_SEED ?? 20260315);
const SHORT_RUN = 600;

// Every limit the cleaning promises.
function limitsBroken(pkg: DeckPackage): string | null {
  let problem: string | null = null;
  const walk = (v: unknown, where: string, depth: number) => {
    if (problem) return;
    if (depth > LIMITS.depth) problem = `${where} is deeper than ${LIMITS.depth}`;
    else if (typeof v === "string") {
      if (v.length > LIMITS.text) problem = `${where} is ${v.length} characters long`;
      else if (/[<>`]/.test(v)) problem = `${where} holds a markup character`;
      else if (wellFormed(v) !== v) problem = `${where} holds half of a character pair`;
    } else if (typeof v === "number") {
      if (!Number.isFinite(v)) problem = `${where} is not a finite number`;
    } else if (Array.isArray(v)) {
      if (v.length > LIMITS.list) problem = `${where} has ${v.length} items`;
      v.forEach((x, i) => walk(x, `${where}[${i}]`, depth + 1));
    } else if (typeof v === "object" && v !== null) {
      const keys = Object.keys(v);
      if (keys.length > LIMITS.keys) problem = `${where} has ${keys.length} keys`;
      if (Object.getPrototypeOf(v) !== Object.prototype) problem = `${where} has another prototype`;
      for (const k of keys) {
        if (k === "__proto__" || !/^\w{1,24}$/.test(k)) problem = `${where} has the key ${JSON.stringify(k)}`;
        walk((v as Record<string, unknown>)[k], `${where}.${k}`, depth + 1);
      }
    } else if (typeof v !== "boolean" && v !== null) problem = `${where} is a ${typeof v}`;
  };
  walk(pkg, "package", 0);
  if (problem) return problem;
  if (pkg.comps.length > LIMITS.comps) return `${pkg.comps.length} components`;
  if (pkg.alerts.length > LIMITS.alerts) return `${pkg.alerts.length} alerts`;
  if (pkg.nm.length === 0 || pkg.nm.length > LIMITS.name) return `a name of ${pkg.nm.length} characters`;
  for (const c of pkg.comps)
    if (c.n !== undefined && c.n !== "" && !(Number.isInteger(c.n) && (c.n as number) >= TOP_N.min && (c.n as number) <= TOP_N.max))
      return `a top N of ${JSON.stringify(c.n)}`;
  for (const f of pkg.feeds) if (feedHost(f.feed)?.local !== false) return `the feed address ${JSON.stringify(f.feed)}`;
  return null;
}

const REJECTIONS = new Set([TOO_LARGE, NOT_A_DECK, NOT_TICKWELL]);

function check(text: string): void {
  let r: ReturnType<typeof readPackage>;
  try {
    r = readPackage(text);
  } catch (e) {
    throw new Error(`the reader threw ${String(e)} on ${JSON.stringify(text.slice(0, 300))}`);
  }
  if (r.kind === "empty") {
    expect(text.trim()).toBe("");
    return;
  }
  if (r.kind === "bad") {
    if (!REJECTIONS.has(r.error)) throw new Error(`unknown rejection ${JSON.stringify(r.error)}`);
    return;
  }
  const broken = limitsBroken(r.pkg);
  if (broken) throw new Error(`${broken}, from ${JSON.stringify(text.slice(0, 300))}`);
  let c = 0;
  let d = 0;
  const { doc: after } = importPackage(firstStartDoc(), r.pkg, { comp: () => `c${100 + ++c}`, deck: () => `d${++d}` }, {
    now: 1, koreanScope: false, knownSource: () => false,
  });
  const back = loadDoc(serialiseDoc(after));
  if (back.kind !== "ok") throw new Error(`the imported document does not read back: ${JSON.stringify(back)}`);
}

describe("the deck package reader under mutation", () => {
  it(
    SECONDS > 0 ? `holds for ${SECONDS} s from seed ${SEED}` : `holds for ${SHORT_RUN} inputs from seed ${SEED}`,
    () => {
      const r = random(SEED);
      const until = Date.now() + SECONDS * 1000;
      let runs = 0;
      const counts = { ok: 0, bad: 0 };
      while (SECONDS > 0 ? Date.now() < until : runs < SHORT_RUN) {
        const text = input(r);
        check(text);
        counts[readPackage(text).kind === "ok" ? "ok" : "bad"]++;
        runs++;
      }
      // Both sides of the reader were reached.
      expect(counts.ok).toBeGreaterThan(runs / 50);
      expect(counts.bad).toBeGreaterThan(runs / 50);
    },
    SECONDS * 1000 + 60_000,
  );

  // Written as text: the nesting is too deep for JSON.stringify.
  const nested = (member: string, n: number) =>
    JSON.stringify({ ...seeds[0], [member]: "HERE" }).replace('"HERE"', "[" + "[".repeat(n) + "1" + "]".repeat(n) + "]");

  it.each([
    ["deep nesting as a file", nested("comps", 150_000)],
    ["deep nesting as a code", toCode(nested("alerts", 100_000))],
    ["a huge list of components", JSON.stringify({ ...seeds[0], comps: Array(15_000).fill({ k: "pick", nm: "p" }) })],
    ["many keys", JSON.stringify({ ...seeds[0], comps: [Object.fromEntries(Array.from({ length: 9000 }, (_, i) => [`k${i}`, i]))] })],
  ])("%s", (_, text) => {
    check(text);
  });
});
