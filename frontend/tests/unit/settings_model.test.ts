// The settings page's mapping from the settings record, the layout and the
// back end's other answers to what its controls show.
import { describe, expect, it } from "vitest";
import type { LineInfo, Settings } from "../../src/style/records";
import { changeText, CHANGE_FORMATS, COLOUR_SCHEMES, priceText } from "../../src/style/vocab";
import { fallbackNote, families, fontUse } from "../../src/settings/fonts";
import { FONTS } from "../../src/style/vocab";
import {
  AUTO_HIDE,
  BLINK,
  ERRORS,
  HANDLE,
  ICON,
  KEEP,
  MARK,
  MOTION,
  ROWS,
  SPAN,
  USAGE,
  backgroundGroups,
  backgroundName,
  colourName,
  deckCard,
  deckOn,
  flashOf,
  gradeActions,
  lineLabel,
  linkRows,
  linkTargetsOf,
  monitorChoices,
  previewQuotes,
  programName,
  refusal,
  selected,
  startupRow,
  tabSubtitle,
  textGroups,
  tryVolume,
  volumeOf,
} from "../../src/settings/model";
import { TEXT_COLOURS } from "../../src/style/vocab";

describe("segmented rows light the stored value, or the one shown when empty", () => {
  it.each([
    ["handle empty", HANDLE, "", "right"],
    ["handle left", HANDLE, "left", "left"],
    ["span empty", SPAN, "", "one"],
    ["span join", SPAN, "join", "join"],
    ["errors empty", ERRORS, "", "on"],
    ["usage off", USAGE, "off", "off"],
    ["keep empty is Always", KEEP, "", ""],
    ["keep 90", KEEP, "90", "90"],
    ["auto-hide missing", AUTO_HIDE, undefined, "off"],
    ["blink 0 is Normal", BLINK, 0, "900"],
    ["blink 250", BLINK, 250, "250"],
    ["mark 0 is Off, not the default", MARK, 0, "0"],
    ["mark missing", MARK, undefined, "60"],
    ["rows 0", ROWS, 0, "1"],
    ["rows 2", ROWS, 2, "2"],
    ["icon empty", ICON, "", "auto"],
    ["motion empty", MOTION, "", "scroll"],
  ])("%s", (_name, row, raw, want) => {
    expect(selected(row, raw)).toBe(want);
    // What is lit is always one of the row's buttons.
    expect(row.choices.map((c) => c.value)).toContain(want);
  });

  it("shows booleans as on and off", () => {
    expect(startupRow({ autostart: true }, false, "")).toEqual({ value: "on", opensSystem: false });
    expect(startupRow({}, false, "")).toEqual({ value: "off", opensSystem: false });
  });

  it("on a packaged install shows the start-up task's state, and the buttons open the system settings", () => {
    expect(startupRow({ autostart: true }, true, "off")).toEqual({ value: "off", opensSystem: true });
    expect(startupRow({ autostart: false }, true, "on")).toEqual({ value: "on", opensSystem: true });
  });

  it("offers the main monitor, then each monitor by its label", () => {
    expect(monitorChoices(["1 · 2560 × 1440 · main", "2 · 1920 × 1080"])).toEqual([
      { value: "0", label: "Main" },
      { value: "1", label: "1 · 2560 × 1440 · main" },
      { value: "2", label: "2 · 1920 × 1080" },
    ]);
  });
});

describe("sliders and alerts", () => {
  it.each([
    [{ volume: 0 }, 0, 60],
    [{ volume: 35 }, 35, 35],
    [{}, 70, 60],
  ] as [Settings, number, number][])("volume of %j shows %i and tries sounds at %i", (s, shown, tried) => {
    expect(volumeOf(s)).toBe(shown);
    expect(tryVolume(s)).toBe(tried);
  });

  it("blinks for 4 s when flash is unset", () => {
    expect(flashOf({})).toBe(4);
    expect(flashOf({ flash: 12 })).toBe(12);
  });

  it("lights a grade's toggles by the words in its list, whatever their order", () => {
    const before = gradeActions({ grade2: "blink,sound,toast" }, 2);
    // Sound toggled off and on again moves to the end of the list.
    const after = gradeActions({ grade2: "blink,toast,sound" }, 2);
    expect(new Set(after)).toEqual(new Set(before));
    expect(gradeActions({ grade1: "" }, 1)).toEqual([]);
    expect(gradeActions({ grade3: "blink,,bar" }, 3)).toEqual(["blink", "bar"]);
  });
});

describe("lines, decks and tabs", () => {
  const layout: LineInfo[] = [
    { name: "Majors", kind: "crypto", keys: ["c:BTC", "c:ETH", "c:SOL", "c:XRP", "c:BNB", "x:binance/USDT:DOGE"], owned: true, sty: 0 },
    { name: "Wires", kind: "news", keys: ["n:1", "n:2"], owned: true, sty: 3 },
    { name: "Stocks", kind: "stock", keys: ["s:AAPL", "s:005930"], owned: true, sty: 2 },
  ];

  it("labels lines 1–3 for the first bar and 4–6 for the second", () => {
    expect([1, 3, 4, 6].map(lineLabel)).toEqual(["Line 1", "Line 3", "Bar 2 · Line 1", "Bar 2 · Line 3"]);
  });

  it("finds each line's deck by its style slot, and says when there is none", () => {
    expect(deckOn(layout, 1)?.name).toBe("Majors");
    expect(deckOn(layout, 4)?.name).toBe("Wires");
    expect(deckOn(layout, 2)).toBeNull();
    expect(tabSubtitle(layout, 3)).toBe("Stocks");
    expect(tabSubtitle(layout, 2)).toBe("no deck yet");
  });

  it("draws a crypto deck's card with its first four symbols and the rest counted", () => {
    expect(deckCard(layout[0])).toMatchObject({
      tag: "CRYPTO DECK",
      name: "Majors",
      syms: ["BTC", "ETH", "SOL", "XRP"],
      more: "+2",
      count: "6",
      unit: "COINS",
      mark: "USD",
      studioButton: true,
    });
  });

  it.each([
    ["sample", { name: "Sample crypto", kind: "crypto", keys: ["c:BTC"], owned: false }, "SAMPLE DECK", "1", "COINS", "USD", true],
    ["news", layout[1], "NEWS DECK", "2", "HEADLINES", "RSS", true],
    ["stock", layout[2], "STOCK DECK", "2", "SYMBOLS", "BROKER", true],
    ["index", { name: "Indexes", kind: "index", keys: [] }, "INDICATORS · DEMO", "10", "INDICATORS", "IDX", false],
  ] as [string, LineInfo, string, string, string, string, boolean][])("%s deck card", (_k, info, tag, count, unit, mark, studio) => {
    expect(deckCard(info)).toMatchObject({ tag, count, unit, mark, studioButton: studio });
  });

  it("shows the first four index labels and +6 on the index card", () => {
    expect(deckCard({ kind: "index" })).toMatchObject({ syms: ["S&P 500", "NASDAQ 100", "DOW JONES", "VIX"], more: "+6" });
  });

  it("shows a stock deck's symbols without their prefix", () => {
    expect(deckCard(layout[2]).syms).toEqual(["AAPL", "005930"]);
  });

  it("says so when a line has no deck", () => {
    const card = deckCard(null);
    expect(card.name).toBe("No deck on this line");
    expect(card.text).toMatch(/^Put a crypto deck on this line in the studio\./);
  });
});

describe("the preview's sample items", () => {
  it.each([
    ["crypto", ["BTC 82,846 +0.40%", "ETH 2,504 −0.61%", "SOL 109.45 +1.14%", "XRP 1.39 −0.81%"], ["+330.00", "−15.37", "+1.23", "−0.0114"]],
    ["index", ["SPX 7,811.54 +0.59%", "KOSPI 6,625.93 −2.62%", "GOLD 4,216.30 +1.43%", "US10Y 5.24 +0.25%"], ["+46.18", "−177.97", "+59.30", "+0.01"]],
  ])("%s items read as the bar writes them", (kind, pct, abs) => {
    const qs = previewQuotes(kind);
    expect(qs.map((q) => `${q.sym} ${priceText(q)} ${changeText(q, "pct")}`)).toEqual(pct);
    expect(qs.map((q) => changeText(q, "abs"))).toEqual(abs);
  });
});

describe("colour pickers", () => {
  it("groups the backgrounds into dark, mid greys, light and vivid, each once", () => {
    const groups = backgroundGroups();
    const values = (i: number) => groups[i].choices.map((c) => c.value);
    expect(groups.map((g) => g.name)).toEqual(["Dark", "Greys", "Light", "Vivid"]);
    expect(values(0)).toEqual(["home", "home-news", "home-ix", "home-alert", "black", "ink", "navy", "forest", "wine", "plum"]);
    expect(values(1)).toEqual(["grey-1", "grey-2", "grey-3", "grey-4", "grey-5"]);
    expect(values(2)).toEqual(["white", "paper", "mist", "ice", "cream", "sage"]);
    expect(values(3)).toEqual(["royal", "azure", "vteal", "emerald", "crimson", "orange", "magenta", "violet"]);
  });

  it("puts light and grey text colours before dark ones", () => {
    const [light, dark] = textGroups();
    expect(light.choices.map((c) => c.value)).toEqual(["home", "warm", "silver", "grey", "gold", "sky", "mint", "amber", "lavender"]);
    expect(dark.choices.map((c) => c.value)).toEqual(["ink", "slate", "charcoal", "deepnavy", "brown", "pine"]);
  });

  it.each([
    ["grey-1", "Steel"],
    ["graphite", "Graphite"],
    ["#12ab9f", "My colour · #12AB9F"],
    ["nonsense", "Home · blue"],
  ])("names background %s %s", (value, name) => expect(backgroundName(value)).toBe(name));

  it("names text colours from their own table", () => {
    expect(colourName(TEXT_COLOURS, "deepnavy")).toBe("Deep navy");
  });
});

describe("the vocabulary's labels", () => {
  it("labels each change format with a sample of itself", () => {
    const q = { kind: "crypto", price: 86376, open: 85352, chg: 1.2 };
    const labels = Object.fromEntries(CHANGE_FORMATS.map((c) => [c.value, c.label]));
    expect(labels).toEqual({ pct: "+1.20%", arrow: "▲1.20%", abs: "+1,024", both: "+1,024 +1.20%" });
    expect(changeText(q, "abs")).toBe(labels.abs);
  });

  it("offers the three up/down colour schemes", () => {
    expect(COLOUR_SCHEMES).toEqual([
      { value: "market", label: "Market convention" },
      { value: "greenup", label: "Green up" },
      { value: "redup", label: "Red up" },
    ]);
  });
});

describe("links", () => {
  const targets = linkTargetsOf({
    crypto: [["tradingview", "TradingView chart"], ["custom", "My own address"], ["hts", "My HTS / trading program"]],
    index: [["tradingview", "TradingView chart"], ["yahoo", "Yahoo Finance"]],
    bad: "x",
  });

  it("reads the link-target table and drops what is not a pair list", () => {
    expect(Object.keys(targets)).toEqual(["crypto", "index"]);
  });

  it("shows each kind's target, the address box only for custom", () => {
    const rows = linkRows({ linkCrypto: "custom", linkCryptoURL: "https://x/{SYM}", linkIndex: "yahoo", linkStock: "tradingview" }, targets);
    expect(rows.map((r) => [r.title, r.value, r.custom])).toEqual([
      ["Crypto", "custom", true],
      ["Stocks", "tradingview", false],
      ["Indexes", "yahoo", false],
    ]);
    expect(rows[0].url).toBe("https://x/{SYM}");
    expect(rows[0].options.map((o) => o.label)).toEqual(["TradingView chart", "My own address", "My HTS / trading program"]);
  });

  it("still shows a stored target the table lacks, by its own name", () => {
    const rows = linkRows({ linkStock: "yahoo" }, {});
    expect(rows[1].options).toEqual([{ value: "yahoo", label: "yahoo" }]);
  });

  it.each([
    ["C:\\Program Files\\Hero\\hero4.exe", "hero4.exe"],
    ["/opt/hts/run", "run"],
    ["", "Not chosen"],
    [undefined, "Not chosen"],
  ])("names the program at %s %s", (path, name) => expect(programName(path)).toBe(name));
});

describe("what the store kept", () => {
  const s: Settings = {
    repeat: "3",
    volume: 40,
    autostart: false,
    grade2: "blink",
    lines: [{ size: 13, rows: 1, bg: "home" }],
  };
  it.each([
    ["a taken text value", 0, "repeat", "3", null],
    ["a refused text value", 0, "repeat", "2", "Not changed: the setting stays “3”."],
    ["a taken number", 0, "volume", "40", null],
    ["a refused number", 0, "volume", "140", "Not changed: the setting stays “40”."],
    ["text that is no number", 0, "volume", "loud", "Not changed: the setting stays “40”."],
    ["autostart off", 0, "autostart", "off", null],
    ["a grade toggle", 0, "grade2", "sound", null],
    ["rows other than 2 store 1", 1, "rows", "3", null],
    ["a refused size", 1, "size", "9", "Not changed: the setting stays “13”."],
    ["a line key on a line", 1, "bg", "home", null],
  ] as [string, number, string, string, string | null][])("%s", (_n, line, key, value, want) => {
    expect(refusal(s, line, key, value)).toBe(want);
  });
});

describe("fonts the machine lacks", () => {
  it("splits a stack into families", () => {
    expect(families('"Cascadia Mono", "Tickwell KR", Consolas, monospace')).toEqual(["Cascadia Mono", "Tickwell KR", "Consolas", "monospace"]);
  });

  it("names the family really used, skipping the Hangul-only one", () => {
    const have = new Set(["Roboto", "Roboto Mono"]);
    const uses = FONTS.map((f) => fontUse(f, (fam) => have.has(fam)));
    expect(uses.map((u) => [u.value, u.used, u.fallback])).toEqual([
      ["mono", "monospace", true],
      ["robotomono", "Roboto Mono", false],
      ["roboto", "Roboto", false],
      ["sans", "sans-serif", true],
    ]);
    expect(fallbackNote(uses)).toBe(
      "Not on this computer: Cascadia Mono shows as the system's monospace font; Segoe UI shows as the system's sans-serif font.",
    );
  });

  it("names a later family of the stack when it is there", () => {
    const use = fontUse(FONTS[0], (fam) => fam === "Consolas");
    expect(use).toMatchObject({ used: "Consolas", generic: false, fallback: true });
    expect(fallbackNote(FONTS.map((f) => fontUse(f, () => true)))).toBe("");
  });
});
