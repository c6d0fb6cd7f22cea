import { describe, expect, it } from "vitest";
import {
  cleanValue, CODE_PREFIX, deckCode, deckFile, distinctName, exportSummary, importPackage, LIMITS, NOT_A_DECK, NOT_TICKWELL,
  MAX_DOC_BYTES, packageOf, previewOf, readPackage, RECONNECT_NOTE, HOLDINGS_NOTE, roomFor, TOO_LARGE, type DeckPackage,
} from "../../src/studio/deck_package";
import { loadDoc, serialiseDoc, type Alert, type StudioDoc } from "../../src/studio/doc";
import { comp, deck, doc, LEAD } from "./studio_fixture";

const alert = (ch: string, over: Partial<Alert> = {}): Alert => ({
  who: "BTC", c: "up", v: 100000, grade: 2, freq: "Once per 15 min", ch, exp: "Never", until: "", made: 5, id: "a1", off: false, ...over,
});

// A crypto deck of a ranking, a holdings component and a hand-picked list,
// with two alerts; a news deck using one of the user's own feeds.
function studio(): StudioDoc {
  const d = doc(
    [
      LEAD,
      comp("c2", { k: "hold", nm: "Mine", sel: ["BTC", "ETH"], imp: true }),
      comp("c3", { k: "pick", nm: "Watch", list: ["SOL"] }),
      { id: "c4", mk: "NW", k: "nw_mine", nm: "My feeds", skip: [], list: ["blog.example"], kw: "" },
      { id: "c5", mk: "IX", k: "ix_mine", nm: "Codes", skip: [], list: ["KS11", "SPX"] },
    ],
    [
      deck("d1", ["c1", "c2", "c3"], { nm: "Majors", xsame: "Show both", alerts: [alert("Telegram message"), alert("Toast + sound", { id: "a2" })] }),
      deck("d2", ["c4"], { mk: "NW", nm: "Reading", xsame: undefined }),
      deck("d3", ["c5"], { mk: "IX", nm: "Levels", xsame: undefined }),
    ],
  );
  return {
    ...d,
    myFeeds: [
      { s: "blog.example", short: "blog.example", feed: "https://blog.example/feed.xml" },
      { s: "other.example", short: "other.example", feed: "https://other.example/rss" },
    ],
  };
}

const deckOf = (d: StudioDoc, id: string) => d.decks.find((x) => x.id === id)!;
const read = (text: string): DeckPackage => {
  const r = readPackage(text);
  if (r.kind !== "ok") throw new Error(`not read: ${JSON.stringify(r)}`);
  return r.pkg;
};

describe("exporting a deck", () => {
  it("writes the components in order without ids or the import mark, holdings only when asked", () => {
    const d = studio();
    const without = packageOf(d, deckOf(d, "d1"), false);
    expect(Object.keys(without)).toEqual(["kind", "v", "nm", "mk", "comps", "xsame", "alerts", "feeds", "codes"]);
    expect(without).toMatchObject({ kind: "tickwell.deck", v: 1, nm: "Majors", mk: "CR", xsame: "Show both", feeds: [], codes: [] });
    expect(without.comps.map((c) => c.nm)).toEqual(["Top 10 · Most active", "Watch"]);
    const withHold = packageOf(d, deckOf(d, "d1"), true);
    expect(withHold.comps.map((c) => c.nm)).toEqual(["Top 10 · Most active", "Mine", "Watch"]);
    for (const c of withHold.comps) {
      expect(c).not.toHaveProperty("id");
      expect(c).not.toHaveProperty("imp");
    }
  });

  it.each([
    ["Telegram message", "Toast + sound", "Telegram message"],
    ["Discord message", "Toast + sound", "Discord message"],
    ["Slack message", "Toast + sound", "Slack message"],
    ["Webhook (your own address)", "Toast + sound", "Webhook (your own address)"],
    ["Email message", "Toast + sound", "Email message"],
    ["WhatsApp message", "Toast + sound", "WhatsApp message"],
    ["Toast + sound", "Toast + sound", undefined],
    ["Desktop notification", "Desktop notification", undefined],
    ["On the bar only", "On the bar only", undefined],
  ])("an alert sent by %s leaves with %s", (ch, sent, was) => {
    const d = studio();
    const a = packageOf({ ...d, decks: [deck("d9", [], { alerts: [alert(ch)] })] }, deck("d9", [], { alerts: [alert(ch)] }), false).alerts[0];
    expect(a.ch).toBe(sent);
    expect(a.was).toBe(was);
  });

  it("takes along only the user's feeds and codes the components use", () => {
    const d = studio();
    expect(packageOf(d, deckOf(d, "d2"), false).feeds).toEqual([{ s: "blog.example", feed: "https://blog.example/feed.xml" }]);
    expect(packageOf(d, deckOf(d, "d3"), false).codes).toEqual(["KS11", "SPX"]);
    expect(packageOf(d, deckOf(d, "d2"), false)).not.toHaveProperty("xsame");
    expect(exportSummary(d, deckOf(d, "d1"))).toEqual({ comps: 2, holdings: 1, alerts: 2, linked: 1, feeds: 0, codes: 0 });
  });

  it("writes a file as JSON indented by two spaces, and a code that reads back the same", () => {
    const d = studio();
    const pkg = packageOf(d, { ...deckOf(d, "d1"), nm: "코인 · Münzen 🚀" }, true);
    expect(deckFile(pkg)).toBe(JSON.stringify(pkg, null, 2));
    const code = deckCode(pkg);
    expect(code.startsWith(CODE_PREFIX)).toBe(true);
    expect(JSON.parse(Buffer.from(code.slice(5), "base64").toString("utf8"))).toEqual(pkg);
    expect(read(code)).toEqual(read(deckFile(pkg)));
    expect(read(code).nm).toBe("코인 · Münzen 🚀");
  });
});

describe("reading a code or a file", () => {
  const good = () => packageOf(studio(), deckOf(studio(), "d1"), true);
  const b64 = (s: string) => Buffer.from(s, "utf8").toString("base64");
  const code = deckCode(good());

  it.each([
    ["empty text", "", "empty"],
    ["blanks", "  \n\t ", "empty"],
    ["a cut-off code", code.slice(0, code.length - 9), NOT_A_DECK],
    ["a code of another version", "TKW2:" + code.slice(5), NOT_A_DECK],
    ["garbage", "hello, this is not it", NOT_A_DECK],
    ["Base64 that is not", "TKW1:@@@@####", NOT_A_DECK],
    ["a code of something that is not JSON", "TKW1:" + b64("kind=tickwell.deck"), NOT_A_DECK],
    ["a code that is not UTF-8", "TKW1:" + Buffer.from([0x7b, 0xff, 0xfe, 0x7d]).toString("base64"), NOT_A_DECK],
    ["a cut-off file", deckFile(good()).slice(0, 200), NOT_A_DECK],
    ["a package of another kind", JSON.stringify({ ...good(), kind: "other.deck" }), NOT_TICKWELL],
    ["a package of another version", JSON.stringify({ ...good(), v: 2 }), NOT_TICKWELL],
    ["a package without a kind", JSON.stringify({ ...good(), kind: undefined }), NOT_TICKWELL],
    ["an unknown market", JSON.stringify({ ...good(), mk: "FX" }), NOT_TICKWELL],
    ["components that are not a list", JSON.stringify({ ...good(), comps: { a: 1 } }), NOT_TICKWELL],
    ["JSON that is not an object", "[1,2,3]", NOT_TICKWELL],
    ["a code of another kind", "TKW1:" + b64(JSON.stringify({ ...good(), kind: "x" })), NOT_TICKWELL],
    ["more than 400,000 characters", "x".repeat(LIMITS.chars + 1), TOO_LARGE],
  ])("%s", (_, text, want) => {
    const r = readPackage(text);
    if (want === "empty") expect(r).toEqual({ kind: "empty" });
    else expect(r).toEqual({ kind: "bad", error: want });
  });

  it("rejects a code of more than 400,000 characters before decoding it, however good", () => {
    const huge = { ...good(), comps: [{ ...good().comps[0], nm: "x".repeat(300_000) }] };
    const big = deckCode(huge);
    expect(big.length).toBeGreaterThan(LIMITS.chars);
    expect(readPackage(big)).toEqual({ kind: "bad", error: TOO_LARGE });
    expect(readPackage(`  ${deckCode(good())}\n`).kind).toBe("ok");
  });
});

describe("cleaning what arrives", () => {
  it.each([
    ["a text loses markup characters", "<b>hi</b> `x`", "bhi/b x"],
    ["a long text is cut to 2,000", "y".repeat(3000), "y".repeat(2000)],
    ["a cut never splits a character pair", "a" + "😀".repeat(1500), "a" + "😀".repeat(999)],
    ["a list is cut to 500", Array(600).fill(1), Array(500).fill(1)],
    ["odd keys are dropped", { ok: 1, "bad key": 2, "": 3, ["k".repeat(25)]: 4, Über: 5 }, { ok: 1 }],
    ["numbers, flags and null stay", [1.5, true, null], [1.5, true, null]],
    ["other values become null", [undefined, () => 1], [null, null]],
    ["deep nesting ends in null", JSON.parse("[".repeat(20) + "]".repeat(20)), JSON.parse("[".repeat(8) + "null" + "]".repeat(8))],
  ])("%s", (_, raw, want) => {
    expect(cleanValue(raw)).toEqual(want);
  });

  it("keeps at most 60 keys and never __proto__", () => {
    const raw = JSON.parse(`{"__proto__":{"polluted":1},${Array.from({ length: 70 }, (_, i) => `"k${i}":${i}`).join(",")}}`);
    const out = cleanValue(raw) as Record<string, unknown>;
    expect(Object.keys(out)).toHaveLength(60);
    expect(Object.keys(out)[0]).toBe("k0");
    expect(Object.getPrototypeOf(out)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  const pkgWith = (patch: Record<string, unknown>) => read(JSON.stringify({ ...packageOf(studio(), deckOf(studio(), "d1"), true), ...patch }));

  it("cuts a 100-character deck name to 60 and a 3,000-character component name to 2,000", () => {
    const p = pkgWith({ nm: "n".repeat(100), comps: [{ k: "pick", nm: "c".repeat(3000), list: ["BTC"] }] });
    expect(p.nm).toBe("n".repeat(60));
    expect(p.comps[0].nm).toBe("c".repeat(2000));
  });

  it.each([
    ["missing", undefined],
    ["blank", "   "],
    ["not a text", 42],
    ["only markup", "<>"],
  ])("names a deck whose name is %s Imported deck", (_, nm) => {
    expect(pkgWith({ nm }).nm).toBe("Imported deck");
  });

  // Texts as the back end takes them: valid Unicode, so a JSON writer never
  // has to escape half of a character pair.
  it.each([
    ["a lone high surrogate", "a\ud800b", "a\ufffdb"],
    ["a lone low surrogate", "\udc00x", "\ufffdx"],
    ["a pair turned round", "\ude00\ud83d", "\ufffd\ufffd"],
    ["a high surrogate at the end", "abc\ud83d", "abc\ufffd"],
    ["a whole pair", "\ud83d\ude00!", "\ud83d\ude00!"],
  ])("keeps %s out of every text", (_, raw, want) => {
    const p = pkgWith({ nm: raw, comps: [{ k: "pick", nm: raw, list: [raw], skip: [raw], conds: [{ m: raw, op: raw, v: raw }] }], alerts: [{ c: raw, who: raw }] });
    expect(p.nm).toBe(want);
    expect(p.comps[0]).toMatchObject({ nm: want, list: [want], skip: [want] });
    expect(p.alerts[0]).toMatchObject({ c: want, who: want });
    expect(JSON.stringify(p)).not.toMatch(/\\ud[89ab]/i);
  });

  it("cuts a long text before a character pair, never through it", () => {
    const p = pkgWith({ comps: [{ k: "pick", nm: "c".repeat(1999) + "\ud83d\ude00" }] });
    expect(p.comps[0].nm).toBe("c".repeat(1999));
  });

  it.each([
    [1e20, 50],
    [1e19, 50],
    [9007199254740993, 50],
    [0, 1],
    [-7, 1],
    [5000, 50],
    [2.6, 3],
    ["12", 12],
    [" 7 ", 7],
    ["", ""],
    ["ten", undefined],
    [true, undefined],
    [null, undefined],
  ])("takes a top N of %j as %j", (n, want) => {
    const p = pkgWith({ comps: [{ k: "lead", nm: "Top", n }] });
    if (want === undefined) expect(p.comps[0]).not.toHaveProperty("n");
    else expect(p.comps[0].n).toBe(want);
  });

  it("drops components of kinds the market does not have, and keeps at most 40", () => {
    const p = pkgWith({ comps: [{ k: "feed", nm: "news in crypto" }, { k: "bogus" }, "text", { nm: "no kind" }, ...Array(50).fill({ k: "pick", nm: "p" })] });
    expect(p.comps).toHaveLength(40);
    expect(p.comps.every((c) => c.k === "pick" && c.mk === "CR")).toBe(true);
  });

  it("rebuilds components and alerts field by field", () => {
    const p = pkgWith({
      comps: [{ k: "rule", nm: "R", mk: "EQ", id: "c99", skip: ["A", 5], conds: [{ m: "chg", op: "≥", v: 1 }, { m: 1 }, null], by: 7, cat: "All", extra: { deep: 1 } }],
      alerts: [{ c: "up", v: "12", grade: 9, ch: "Telegram message", id: "zz", off: false, who: 3 }, { v: 1 }, ...Array(300).fill({ c: "dn" })],
    });
    expect(p.comps[0]).toEqual({ mk: "CR", k: "rule", nm: "R", skip: ["A"], cat: "All", conds: [{ m: "chg", op: "≥", v: 1 }] });
    expect(p.alerts).toHaveLength(200);
    expect(p.alerts[0]).toEqual({ who: "*", c: "up", v: "12", grade: 2, ch: "Telegram message" });
  });

  it("keeps only feeds with a web address, and distinct codes", () => {
    const p = pkgWith({
      feeds: [{ s: "a.example", feed: "https://a.example/rss" }, { s: "local", feed: "file:///etc/passwd" }, { s: "", feed: "https://x" }, { s: "b" }],
      codes: ["KS11", "KS11", " ", 7, "SPX"],
    });
    expect(p.feeds).toEqual([{ s: "a.example", feed: "https://a.example/rss" }]);
    expect(p.codes).toEqual(["KS11", "SPX"]);
  });

  it("refuses feeds on this machine or its network, and shows every feed's host", () => {
    const feed = (s: string, f: string) => ({ s, feed: f });
    const r = readPackage(
      JSON.stringify({
        ...packageOf(studio(), deckOf(studio(), "d2"), false),
        feeds: [
          feed("Public", "https://news.example/rss"),
          feed("Port", "http://feeds.example:8080/a"),
          feed("Loopback", "http://127.0.0.1:8080/feed"),
          feed("Loopback in other words", "http://2130706433/"),
          feed("Short loopback", "http://127.1/"),
          feed("Localhost", "http://localhost/rss"),
          feed("Sub localhost", "https://x.localhost/rss"),
          feed("LAN 10", "https://10.1.2.3/rss"),
          feed("LAN 172", "https://172.20.0.1/rss"),
          feed("LAN 192", "https://192.168.1.1/rss"),
          feed("Link-local", "http://169.254.169.254/latest/meta-data/"),
          feed("Zero", "http://0.0.0.0/"),
          feed("v6 loopback", "http://[::1]/rss"),
          feed("v6 link-local", "http://[fe80::1]/rss"),
          feed("v6 unique local", "http://[fd12:3456::1]/rss"),
          feed("v6 mapped", "http://[::ffff:127.0.0.1]/rss"),
          feed("mDNS", "http://printer.local/rss"),
          feed("One label", "http://intranet/rss"),
          feed("Behind a user", "https://news.example@192.168.0.1/rss"),
          feed("Public v4", "https://93.184.216.34/rss"),
          feed("Near private", "https://172.32.0.1/rss"),
        ],
      }),
    );
    if (r.kind !== "ok") throw new Error(JSON.stringify(r));
    expect(r.pkg.feeds.map((f) => f.s)).toEqual(["Public", "Port", "Public v4", "Near private"]);
    expect(r.refused.map((f) => f.s)).toEqual([
      "Loopback", "Loopback in other words", "Short loopback", "Localhost", "Sub localhost", "LAN 10", "LAN 172", "LAN 192",
      "Link-local", "Zero", "v6 loopback", "v6 link-local", "v6 unique local", "v6 mapped", "mDNS", "One label", "Behind a user",
    ]);
    const preview = previewOf(r.pkg, r.refused);
    expect(preview.feeds).toEqual([
      { name: "Public", host: "news.example" },
      { name: "Port", host: "feeds.example:8080" },
      { name: "Public v4", host: "93.184.216.34" },
      { name: "Near private", host: "172.32.0.1" },
    ]);
    expect(preview.refused.slice(0, 2)).toEqual([
      { name: "Loopback", host: "127.0.0.1:8080" },
      { name: "Loopback in other words", host: "127.0.0.1" },
    ]);
  });

  it("keeps a feed's address as the parser reads it, so the host shown is the host fetched", () => {
    const p = pkgWith({ feeds: [{ s: "Odd", feed: "https://news.example\\@127.0.0.1/rss" }, { s: "Case", feed: "HTTPS://News.Example/a b" }] });
    expect(p.feeds).toEqual([
      { s: "Odd", feed: "https://news.example/@127.0.0.1/rss" },
      { s: "Case", feed: "https://news.example/a%20b" },
    ]);
  });

  it("keeps Show both only when the package says so", () => {
    expect(pkgWith({ xsame: "Show both" }).xsame).toBe("Show both");
    expect(pkgWith({ xsame: "anything" }).xsame).toBe("Merge");
    expect(read(JSON.stringify(packageOf(studio(), deckOf(studio(), "d2"), false)))).not.toHaveProperty("xsame");
  });
});

describe("adding a package as a new deck", () => {
  function ids(start: number) {
    let c = start;
    let d = start;
    return { comp: () => `c${++c}`, deck: () => `d${++d}` };
  }
  const opts = { now: 1_800_000_000_000, koreanScope: false, knownSource: (n: string) => n === "Federal Reserve" };

  it("adds new components and a new deck, selected, and changes nothing that was there", () => {
    const before = studio();
    const pkg = read(deckCode(packageOf(before, deckOf(before, "d1"), true)));
    const { doc: after, deckId } = importPackage(before, pkg, ids(10), opts);
    expect(after.comps.slice(0, before.comps.length)).toEqual(before.comps);
    expect(after.decks.slice(0, before.decks.length)).toEqual(before.decks);
    expect(after.tickers).toEqual(before.tickers);
    expect(deckId).toBe("d11");
    expect(after.deck.CR).toBe("d11");
    const added = deckOf(after, "d11");
    // Names that are taken get a number; "Mine (theirs)" is free.
    expect(added).toMatchObject({ nm: "Majors (2)", mk: "CR", comps: ["c11", "c12", "c13"], xsame: "Show both", imp: true });
    const comps = after.comps.slice(before.comps.length);
    expect(comps.map((c) => [c.id, c.k, c.nm, c.imp])).toEqual([
      ["c11", "lead", "Top 10 · Most active (2)", true],
      ["c12", "pick", "Mine (theirs)", true],
      ["c13", "pick", "Watch (2)", true],
    ]);
    // A holdings component becomes a hand-picked list of its ticked symbols, in the default scope.
    expect(comps[1]).toMatchObject({ list: ["BTC", "ETH"], set: "USD", ex: "Coinbase", cat: "All" });
    expect(comps[1]).not.toHaveProperty("sel");
    // The stored document reads back whole.
    expect(loadDoc(serialiseDoc(after)).kind).toBe("ok");
  });

  it("switches every alert off with ids of its own; a Telegram alert needs its channel again", () => {
    const before = studio();
    const pkg = read(deckCode(packageOf(before, deckOf(before, "d1"), false)));
    expect(pkg.alerts[0]).toMatchObject({ ch: "Toast + sound", was: "Telegram message" });
    const preview = previewOf(pkg);
    expect(preview.reconnect).toBe(true);
    expect(RECONNECT_NOTE).toBe("— some need their channel reconnected");
    const { doc: after, deckId } = importPackage(before, pkg, ids(10), opts);
    const alerts = deckOf(after, deckId).alerts;
    expect(alerts.map((a) => [a.off, a.made, a.ch])).toEqual([
      [true, opts.now, "Toast + sound"],
      [true, opts.now, "Toast + sound"],
    ]);
    expect(new Set(alerts.map((a) => a.id)).size).toBe(2);
    expect(alerts.map((a) => a.id)).not.toContain("a1");
  });

  it("previews holdings as arriving hand-picked", () => {
    const before = studio();
    const preview = previewOf(read(deckFile(packageOf(before, deckOf(before, "d1"), true))));
    expect(preview.comps.map((c) => [c.name, c.kind, c.note])).toEqual([
      ["Top 10 · Most active", "Sector leaders", ""],
      ["Mine", "Holdings", HOLDINGS_NOTE],
      ["Watch", "Picked by hand", ""],
    ]);
    expect(preview).toMatchObject({ name: "Majors", market: "Crypto", alerts: 2 });
  });

  it("has room only while the document stays within what the back end keeps", () => {
    const before = studio();
    const pkg = read(deckCode(packageOf(before, deckOf(before, "d1"), true)));
    expect(roomFor(before, pkg)).toBe(true);
    const size = new TextEncoder().encode(serialiseDoc(before)).length;
    // Filled up to 100 bytes below the cap with a name of three-byte characters.
    const room = MAX_DOC_BYTES - size - 100;
    const full = { ...before, decks: before.decks.map((d, i) => (i === 0 ? { ...d, nm: d.nm + "가".repeat(Math.floor(room / 3)) } : d)) };
    expect(new TextEncoder().encode(serialiseDoc(full)).length).toBeLessThanOrEqual(MAX_DOC_BYTES);
    expect(roomFor(full, pkg)).toBe(false);
  });

  it("has no room when the document, escaped inside its save message, passes what the bridge reads", () => {
    const before = studio();
    const pkg = read(deckCode(packageOf(before, deckOf(before, "d1"), true)));
    // 9 MiB of quotes: well inside the file's cap, 18 MiB once escaped for the call.
    const quoted = { ...before, decks: before.decks.map((d, i) => (i === 0 ? { ...d, nm: '"'.repeat(9 * 2 ** 20) } : d)) };
    expect(new TextEncoder().encode(serialiseDoc(quoted)).length).toBeLessThan(MAX_DOC_BYTES);
    expect(roomFor(quoted, pkg)).toBe(false);
  });

  it("twice gives two separate decks with their own components", () => {
    const before = studio();
    const pkg = read(deckCode(packageOf(before, deckOf(before, "d1"), true)));
    const once = importPackage(before, pkg, ids(10), opts);
    const twice = importPackage(once.doc, pkg, ids(20), opts);
    expect(twice.doc.decks.map((d) => d.id)).toEqual(["d1", "d2", "d3", "d11", "d21"]);
    expect(deckOf(twice.doc, "d21").comps).toEqual(["c21", "c22", "c23"]);
    expect(deckOf(twice.doc, "d11").comps).toEqual(["c11", "c12", "c13"]);
    // Every deck and every component can be told apart by its name.
    expect(twice.doc.decks.filter((d) => d.mk === "CR").map((d) => d.nm)).toEqual(["Majors", "Majors (2)", "Majors (3)"]);
    expect(twice.doc.comps.slice(-3).map((c) => c.nm)).toEqual(["Top 10 · Most active (3)", "Mine (theirs) (2)", "Watch (3)"]);
    const names = twice.doc.comps.map((c) => c.nm);
    expect(new Set(names).size).toBe(names.length);
  });

  it.each([
    ["a free name", "Majors", [], "Majors"],
    ["a taken name", "Majors", ["Majors"], "Majors (2)"],
    ["the next free number", "Majors", ["Majors", "Majors (2)", "Majors (3)"], "Majors (4)"],
    ["a gap in the numbers", "Majors", ["Majors", "Majors (3)"], "Majors (2)"],
    ["a numbered name counts on from its stem", "Majors (2)", ["Majors", "Majors (2)"], "Majors (3)"],
    ["a number that is part of the name", "Top (10)", ["Top (10)"], "Top (2)"],
    ["an empty name stays empty", "", [""], ""],
  ])("distinct names: %s", (_, name, taken, want) => expect(distinctName(name, new Set(taken))).toBe(want));

  it("brings the user's feeds and codes along, never over a source that is there", () => {
    const before = studio();
    const pkg: DeckPackage = {
      ...read(deckFile(packageOf(before, deckOf(before, "d2"), false))),
      feeds: [
        { s: "blog.example", feed: "https://elsewhere.example/feed" }, // already the user's
        { s: "Federal Reserve", feed: "https://fake.example/fed" }, // a built-in source
        { s: "new.example", feed: "https://new.example/rss" },
      ],
      codes: ["KS11", "N225"],
    };
    const { doc: after, feeds } = importPackage({ ...before, conn: { ...before.conn, ixs: ["KS11"] } }, pkg, ids(10), opts);
    expect(feeds).toEqual([{ s: "new.example", short: "new.example", feed: "https://new.example/rss" }]);
    expect(after.myFeeds.map((f) => [f.s, f.feed])).toEqual([
      ["blog.example", "https://blog.example/feed.xml"],
      ["other.example", "https://other.example/rss"],
      ["new.example", "https://new.example/rss"],
    ]);
    expect(after.conn.ixs).toEqual(["KS11", "N225"]);
    expect(after.deck.NW).toBe("d11");
    expect(after.deck.CR).toBe(before.deck.CR);
  });

  it("gives stock components the Korean scope when the broker is Korea Investment", () => {
    const d = { ...studio(), comps: [comp("c7", { mk: "EQ", k: "pick", nm: "US", list: ["AAPL"], reg: "Americas", cty: "United States", ex: "All" })], decks: [deck("d7", ["c7"], { mk: "EQ", xsame: undefined })] };
    const pkg = read(deckFile(packageOf(d, deckOf(d, "d7"), false)));
    const { doc: after } = importPackage(d, pkg, ids(10), { ...opts, koreanScope: true });
    expect(after.comps.at(-1)).toMatchObject({ reg: "Asia", cty: "Korea", ex: "All", list: ["AAPL"], imp: true });
  });
});
