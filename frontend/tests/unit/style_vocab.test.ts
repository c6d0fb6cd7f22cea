import { describe, expect, it } from "vitest";
import type { Quote } from "../../src/style/records";
import {
  ageText,
  alertColour,
  bgColour,
  cardPriceText,
  changeColour,
  changeText,
  coinMark,
  compactNumber,
  fontStack,
  isLight,
  lineHeight,
  opacityOf,
  pageSeconds,
  priceText,
  showsIcon,
  signedPercent,
  speedOf,
  textColour,
} from "../../src/style/vocab";

describe("lookups fall back to the default row", () => {
  it.each([
    ["0.5x", 35],
    ["1x", 70],
    ["4x", 280],
    ["9x", 70],
    [undefined, 70],
  ])("speed %s moves %i px/s", (v, px) => expect(speedOf(v)).toBe(px));

  it.each([
    ["home", "#0B1A2B"],
    ["violet", "#6D28D9"],
    ["graphite", "#2A2D33"],
    ["teal", "#0A1F22"],
    ["#123abc", "#123abc"],
    ["nonsense", "#0B1A2B"],
    ["", "#0B1A2B"],
  ])("background %s is %s", (v, c) => expect(bgColour(v)).toBe(c));

  it("text and alert colours take hex as is and fall back to their first row", () => {
    expect(textColour("mint")).toBe("#7FE0B8");
    expect(textColour("graphite")).toBe("#F2F2F2");
    expect(textColour("#010203")).toBe("#010203");
    expect(alertColour("red")).toBe("#F6465D");
    expect(alertColour("??")).toBe("#F0B90B");
  });

  it("fonts resolve to their stacks; unknown ones to the mono stack", () => {
    expect(fontStack("roboto")).toContain("Roboto");
    expect(fontStack("comic")).toBe(fontStack("mono"));
    expect(fontStack("mono")).toMatch(/^"Cascadia Mono", "Tickwell KR"/);
  });
});

describe("look rules", () => {
  it.each([
    ["white", true],
    ["paper", true],
    ["home", false],
    ["grey-5", true],
    ["grey-4", false],
  ])("background %s light: %s", (v, light) => expect(isLight(bgColour(v))).toBe(light));

  it.each([
    [0, 1],
    [40, 0.4],
    [100, 1],
  ])("alpha %i draws at opacity %f", (a, o) => expect(opacityOf(a)).toBe(o));

  it.each([
    [13, 1, 30],
    [13, 2, 51],
    [0, 1, 30],
    [24, 1, 55],
  ])("size %i with %i rows is %i px high", (s, r, h) => expect(lineHeight(s, r)).toBe(h));

  it.each([
    ["on", 1, true],
    ["auto", 2, true],
    ["", 2, true],
    ["auto", 1, false],
    ["off", 2, false],
  ])("icon %s with %i rows shows a mark: %s", (i, r, v) => expect(showsIcon(i, r)).toBe(v));

  it("coin marks exist for the sample coins only", () => {
    expect(coinMark("BTC")).toBe("/coins/btc.svg");
    expect(coinMark("PEPE")).toBe("");
  });

  it.each([
    [35, 8],
    [70, 7],
    [210, 3],
    [280, 3],
  ])("page turns at %i px/s every %i s", (px, s) => expect(pageSeconds(px)).toBe(s));
});

const crypto = (price: number, ccy = "USD", extra: Partial<Quote> = {}): Quote => ({ kind: "crypto", sym: "X", price, ccy, ...extra });

describe("price text", () => {
  it.each<[string, Quote, string]>([
    ["no price", crypto(0), "—"],
    ["missing price", { kind: "crypto" }, "—"],
    ["thousands, no decimals", crypto(1234.6), "1,235"],
    ["two decimals from 1", crypto(12.3456), "12.35"],
    ["four decimals below 1", crypto(0.012345), "0.0123"],
    ["won sign", crypto(95000000, "KRW"), "₩95,000,000"],
    ["USDT bare", crypto(64000.5, "USDT"), "64,001"],
    ["bitcoin sign, four significant digits", crypto(0.000123456, "BTC"), "₿0.0001235"],
    ["bitcoin sign on a larger number", crypto(12.3456, "BTC"), "₿12.35"],
    ["franc with its space", crypto(5.5, "CHF"), "CHF 5.50"],
    ["index two decimals", { kind: "index", price: 5123.456 }, "5,123.46"],
    ["stock without sign", { kind: "stock", price: 71200, ccy: "KRW" }, "71,200"],
  ])("%s", (_, q, text) => expect(priceText(q)).toBe(text));

  it("the card has no currency sign", () => {
    expect(cardPriceText(95000000, "crypto")).toBe("95,000,000");
    expect(cardPriceText(0.5, "index")).toBe("0.50");
    expect(cardPriceText(0, "crypto")).toBe("—");
  });
});

describe("change text", () => {
  const fall: Quote = { kind: "crypto", price: 98.766, open: 100, chg: -1.234 };
  const index: Quote = { kind: "index", price: 7873.18, open: 7827, chg: 0.59 };
  it.each<[string, Quote, string, string]>([
    ["no open", { kind: "crypto", price: 5, chg: 2 }, "pct", ""],
    ["pct fall", fall, "pct", "−1.23%"],
    ["unknown mode is pct", fall, "zzz", "−1.23%"],
    ["arrow fall", fall, "arrow", "▼1.23%"],
    ["abs below 1, three significant digits", fall, "abs", "−1.23"],
    ["abs small", { kind: "crypto", price: 0.5123, open: 0.5, chg: 2.46 }, "abs", "+0.0123"],
    ["both index", index, "both", "+46.18  +0.59%"],
    ["no move", { kind: "crypto", price: 10, open: 10, chg: 0 }, "arrow", "0.00%"],
    ["abs thousands", { kind: "crypto", price: 70000, open: 68000.4, chg: 2.94 }, "abs", "+2,000"],
  ])("%s", (_, q, mode, text) => expect(changeText(q, mode)).toBe(text));

  it("signed percentage follows chg and needs open", () => {
    expect(signedPercent({ open: 1, chg: 1.2 })).toBe("+1.20%");
    expect(signedPercent({ open: 1, chg: -0.5 })).toBe("−0.50%");
    expect(signedPercent({ open: 1, chg: 0 })).toBe("0.00%");
    expect(signedPercent({ chg: 3 })).toBe("");
  });

  it.each([
    [0, "market", false, "#9BA1A8"],
    [1, "market", false, "#0ECB81"],
    [-1, "greenup", false, "#F6465D"],
    [1, "redup", false, "#F6465D"],
    [-1, "redup", false, "#4C8DFF"],
    [1, "market", true, "#0A8F5B"],
    [-1, "redup", true, "#2457C5"],
    [0, "redup", true, "#6A7079"],
  ])("chg %i scheme %s light %s is %s", (c, s, light, colour) => expect(changeColour(c, s, light)).toBe(colour));
});

describe("other numbers", () => {
  it.each([
    [0, "—"],
    [undefined, "—"],
    [12345, "12.35K"],
    [1_200_000_000, "1.2B"],
    [3_456_000, "3.46M"],
    [2e12, "2T"],
    [512, "512"],
  ])("compact %s is %s", (n, text) => expect(compactNumber(n)).toBe(text));

  const now = 1_700_000_000_000;
  it.each([
    [now + 60_000, "0m"],
    [now - 5 * 60_000, "5m"],
    [now - 59 * 60_000, "59m"],
    [now - 90 * 60_000, "2h"],
    [now - 2879 * 60_000, "48h"],
    [now - 2880 * 60_000, "2d"],
  ])("headline at %i is %s old", (ts, text) => expect(ageText(ts, now)).toBe(text));
});
