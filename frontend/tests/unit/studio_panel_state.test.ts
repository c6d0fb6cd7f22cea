import { afterEach, describe, expect, it } from "vitest";
import { packageOf } from "../../src/studio/deck_package";
import { firstStartDoc, serialiseDoc } from "../../src/studio/doc";
import { mirroredOf, myHours, quietChoice, quietTimes, quietValue } from "../../src/studio/settings_mirror";
import { Studio } from "../../src/studio/store";
import { comp, deck, doc } from "./studio_fixture";

describe("the mirrored settings", () => {
  it.each([
    ["a fresh record", {}, { errors: "on", usage: "on", keep: "", autostart: "off", quiet: "" }],
    ["empty texts take the defaults", { errors: "", usage: "", keep: "" }, { errors: "on", usage: "on", keep: "" }],
    ["stored choices", { errors: "off", usage: "off", keep: "90", autostart: true, quiet: "22:00-07:00" }, { errors: "off", usage: "off", keep: "90", autostart: "on", quiet: "22:00-07:00" }],
    ["a quiet value of the wrong type", { quiet: 5 }, { quiet: "" }],
  ])("%s", (_, raw, want) => {
    expect(mirroredOf(raw)).toMatchObject(want);
  });

  it("is nothing for what is not a record", () => {
    expect([null, "x", [1]].map(mirroredOf)).toEqual([null, null, null]);
  });

  it.each([
    ["", "", "21:00-06:00"],
    ["22:00-07:00", "22:00-07:00", "21:00-06:00"],
    ["23:00-08:00", "23:00-08:00", "21:00-06:00"],
    ["1:5-6:30", "My hours", "1:5-6:30"],
  ])("quiet hours %j light %j, and My hours gives %j", (value, choice, mine) => {
    expect(quietChoice(value)).toBe(choice);
    expect(myHours(value)).toBe(mine);
  });

  it.each([
    ["7:5-22:0", { from: "07:05", to: "22:00" }],
    ["21:00-06:00", { from: "21:00", to: "06:00" }],
    ["", { from: "", to: "" }],
    ["garbage", { from: "", to: "" }],
  ])("the times of %j", (value, want) => {
    expect(quietTimes(value)).toEqual(want);
  });

  it.each([
    ["22:30", "06:00", "22:30-06:00"],
    ["", "06:00", null],
    ["24:00", "06:00", null],
    ["09:60", "06:00", null],
  ])("%s to %s is sent as %j", (from, to, want) => {
    expect(quietValue(from, to)).toBe(want);
  });
});

// A back end that answers what the panel and the report ask, records every
// call and lets the test send events.
function backEnd(answers: Record<string, (...args: unknown[]) => unknown> = {}) {
  const calls: [string, ...unknown[]][] = [];
  const handlers = new Map<string, ((data: unknown) => void)[]>();
  const call = async (name: string, ...args: unknown[]): Promise<unknown> => {
    calls.push([name, ...args]);
    if (answers[name]) return answers[name](...args);
    if (name === "StudioLoad") return "";
    if (name === "Layout" || name === "BrokerList") return [];
    return null;
  };
  const listen = (event: string, fn: (data: unknown) => void) => {
    handlers.set(event, [...(handlers.get(event) ?? []), fn]);
    return () => handlers.set(event, (handlers.get(event) ?? []).filter((f) => f !== fn));
  };
  const emit = (event: string, data: unknown) => (handlers.get(event) ?? []).forEach((f) => f(data));
  return { call, listen, emit, calls, named: (n: string) => calls.filter((c) => c[0] === n) };
}

const started: Studio[] = [];
async function start(b: ReturnType<typeof backEnd>) {
  const studio = new Studio(b.call, b.listen, () => 1_800_000_000_000);
  started.push(studio);
  await studio.start();
  return studio;
}
afterEach(() => {
  for (const s of started.splice(0)) s.stop();
});

describe("the studio's settings, app facts and report", () => {
  it("reads the settings at start and follows every settings event", async () => {
    const b = backEnd({ Settings: () => ({ errors: "off", keep: "30" }) });
    const studio = await start(b);
    expect(studio.state.settings).toMatchObject({ errors: "off", usage: "on", keep: "30" });
    b.emit("settings", { errors: "on", usage: "off", quiet: "23:00-08:00" });
    expect(studio.state.settings).toEqual({ errors: "on", usage: "off", keep: "", autostart: "off", quiet: "23:00-08:00" });
  });

  it("sends a choice only when it differs from what the page knew, and takes the record Set returns", async () => {
    const b = backEnd({ Settings: () => ({ usage: "on" }), Set: (_l, key, value) => ({ usage: "on", [key as string]: value, keep: "365" }) });
    const studio = await start(b);
    await studio.setSetting("usage", "on");
    expect(b.named("Set")).toEqual([]);
    await studio.setSetting("usage", "off");
    expect(b.named("Set")).toEqual([["Set", 0, "usage", "off"]]);
    expect(studio.state.settings).toMatchObject({ usage: "off", keep: "365" });
  });

  it("keeps a choice the back end did not take, says so, and sends it until it is taken", async () => {
    let down = true;
    const b = backEnd({
      Set: (_l, key, value) => {
        if (down) throw "the settings could not be written";
        return { [key as string]: value };
      },
    });
    const studio = await start(b);
    await studio.setSetting("errors", "off");
    expect(studio.state.settings.errors).toBe("off");
    expect(studio.state.unsaved).toBe("a setting could not be saved: the settings could not be written");
    // A settings event from elsewhere does not undo the choice still on its way.
    b.emit("settings", { errors: "on", usage: "off" });
    expect(studio.state.settings).toMatchObject({ errors: "off", usage: "off" });
    down = false;
    await studio.flush();
    expect(b.named("Set")).toEqual([["Set", 0, "errors", "off"], ["Set", 0, "errors", "off"]]);
    expect(studio.state.unsaved).toBeNull();
    // Taken: the back end's word counts again, and nothing more is sent.
    b.emit("settings", { errors: "on" });
    expect(studio.state.settings.errors).toBe("on");
    await studio.flush();
    expect(b.named("Set")).toHaveLength(2);
  });

  it("asks the store build for its start-up task, and no other build", async () => {
    const plain = await start(backEnd({ AppVersion: () => "1.2.3" }));
    expect(plain.state.app).toMatchObject({ isStore: false, storeStartup: "", version: "1.2.3" });
    const b = backEnd({ IsStore: () => true, StoreStartup: () => "on" });
    const store = await start(b);
    expect(store.state.app).toMatchObject({ isStore: true, storeStartup: "on" });
    expect(b.named("StoreStartup")).toHaveLength(1);
  });

  it("takes the system's own words from the back end, and neutral ones when it has none", async () => {
    const linux = { startup: "Start when I sign in", keyStore: "your desktop's keyring", notification: "Desktop notification", dataFolder: "~/.config/Tickwell" };
    const told = await start(backEnd({ PlatformWords: () => linux }));
    expect(told.state.app.words).toEqual(linux);
    const old = await start(backEnd({}));
    expect(old.state.app.words.keyStore).toBe("the system's key store");
    expect(JSON.stringify(old.state.app.words)).not.toContain("Windows");
  });

  it("reads the report at start and on every fired alert; a failed read keeps the last records", async () => {
    let answer: () => unknown = () => ({ alerts: [{ time: "2026-03-02T10:15:00Z", sym: "BTC" }], changes: [], since: "2026-03-02T10:15:00Z" });
    const b = backEnd({ ReportData: () => answer() });
    const studio = await start(b);
    expect(studio.state.report?.alerts.map((a) => a.sym)).toEqual(["BTC"]);
    answer = () => {
      throw "the record could not be read";
    };
    b.emit("alert", {});
    await new Promise((r) => setTimeout(r, 0));
    expect(b.named("ReportData")).toHaveLength(2);
    expect(studio.state.report?.alerts.map((a) => a.sym)).toEqual(["BTC"]);
    expect(studio.state.reportState).toBe("ok");
  });

  it("shows a fired alert from its event at once, until the log, written after delivery, gives it back", async () => {
    const logged = { time: "2026-03-02T10:15:00Z", mk: "CR", deck: "Majors", sym: "BTC", cond: "up", value: 100, grade: 2 };
    const fired = { ...logged, time: "2026-03-02T11:00:00Z", sym: "ETH", key: "1|r2|ETH", line: 1, text: "ETH crossed above 100", act: "blink" };
    let log: unknown[] = [logged];
    const b = backEnd({ ReportData: () => ({ alerts: log, changes: [], since: "2026-03-02T10:15:00Z" }) });
    const studio = await start(b);
    const shown = () => studio.state.report?.alerts.map((a) => `${a.time} ${a.sym}`);
    // The log is read before the delivered alert is written to it.
    b.emit("alert", fired);
    expect(shown()).toEqual(["2026-03-02T10:15:00Z BTC", "2026-03-02T11:00:00Z ETH"]);
    await new Promise((r) => setTimeout(r, 0));
    expect(b.named("ReportData")).toHaveLength(2);
    expect(shown()).toEqual(["2026-03-02T10:15:00Z BTC", "2026-03-02T11:00:00Z ETH"]);
    // Written at last: once, as the log has it.
    log = [logged, { ...fired, sent: "ok" }];
    await studio.loadReport();
    log = [logged];
    await studio.loadReport();
    expect(shown()).toEqual(["2026-03-02T10:15:00Z BTC"]);
    // The settings page's test alert is never in the report.
    b.emit("alert", { ...fired, sym: "TEST" });
    expect(shown()).toEqual(["2026-03-02T10:15:00Z BTC"]);
  });

  it("says so when this back end keeps no record", async () => {
    const studio = await start(
      backEnd({
        ReportData: () => {
          throw "unknown operation";
        },
      }),
    );
    expect(studio.state.reportState).toBe("missing");
  });

  it("records a request for an exchange once and sends its name, whatever the answer", async () => {
    const b = backEnd({
      RequestExchange: () => {
        throw "couldn't reach api.tickwell.app";
      },
    });
    const studio = await start(b);
    studio.requestExchange("Bitso");
    studio.requestExchange("Bitso");
    expect(studio.state.doc.xreq).toEqual(["Bitso"]);
    expect(b.named("RequestExchange")[0]).toEqual(["RequestExchange", "Bitso"]);
  });
});

describe("importing a deck into the studio", () => {
  it("gives ids above every loaded one, adds its feeds to the sources and shows the deck in its market", async () => {
    const loaded = {
      ...doc([comp("c7", { k: "pick", list: ["BTC"] })], [deck("d4", ["c7"])]),
      mk: "EQ" as const,
    };
    const b = backEnd({ StudioLoad: () => serialiseDoc(loaded) });
    const studio = await start(b);
    const news = {
      ...firstStartDoc(),
      comps: [{ id: "c1", mk: "NW" as const, k: "nw_mine" as const, nm: "Mine", skip: [], list: ["blog.example"], kw: "" }],
      decks: [deck("d1", ["c1"], { mk: "NW", nm: "Reading", xsame: undefined })],
      myFeeds: [{ s: "blog.example", short: "blog.example", feed: "https://blog.example/rss" }],
    };
    const id = studio.importDeck(packageOf(news, news.decks[0], false));
    expect(id).toBe("d5");
    const d = studio.state.doc;
    expect(d.decks.find((x) => x.id === "d5")).toMatchObject({ nm: "Reading", comps: ["c8"], imp: true });
    expect(d.mk).toBe("NW");
    expect(d.deck.NW).toBe("d5");
    expect(studio.state.view).toBe("work");
    expect(studio.state.cat.pubs.find((p) => p.name === "blog.example")).toMatchObject({ status: "mine", feed: "https://blog.example/rss" });
    expect(d.myFeeds).toEqual([{ s: "blog.example", short: "blog.example", feed: "https://blog.example/rss" }]);
  });
});
