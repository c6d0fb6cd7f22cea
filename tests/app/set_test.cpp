// Set, CopyStyle and ResetLine: the key vocabulary, its checks and side effects.
#include <gtest/gtest.h>

#include <set>

#include "app/settings_store.h"
#include "app/ticker_service.h"
#include "platform/platform_words.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

struct SetCase {
  int64_t line;
  const char* key;
  const char* value;
  std::function<bool(const Settings&)> holds;
  const char* what;
};

Settings base() {
  Settings s = builtInSettings();
  repairGlobals(s, "/nonexistent");
  return s;
}

TEST(ApplySetting, KeysAndChecks) {
  const SetCase cases[] = {
      {0, "monitor", "16", [](auto& s) { return s.Monitor == 16; }, "monitor top of range"},
      {0, "monitor", "17", [](auto& s) { return s.Monitor == 0; }, "monitor above range"},
      {0, "monitor", "-1", [](auto& s) { return s.Monitor == 0; }, "monitor below range"},
      {0, "monitor", "+3", [](auto& s) { return s.Monitor == 3; }, "explicit plus sign"},
      {0, "monitor", " 3", [](auto& s) { return s.Monitor == 0; }, "leading space"},
      {0, "monitor", "3.0", [](auto& s) { return s.Monitor == 0; }, "not an integer"},
      {0, "volume", "99999999999999999999999", [](auto& s) { return s.Volume == 70; }, "overflow"},
      {0, "volume", "0", [](auto& s) { return s.Volume == 0; }, "silent"},
      {0, "flash", "0", [](auto& s) { return s.Flash == 4; }, "flash below range"},
      {0, "blink", "3000", [](auto& s) { return s.Blink == 3000; }, "blink top"},
      {0, "blink", "99", [](auto& s) { return s.Blink == 0; }, "blink too short"},
      {0, "mark", "3600", [](auto& s) { return s.Mark == 3600; }, "mark top"},
      {0, "repeat", "2", [](auto& s) { return s.Repeat.empty(); }, "repeat not offered"},
      {0, "repeat", "t30", [](auto& s) { return s.Repeat == "t30"; }, "repeat seconds"},
      {0, "keep", "", [](auto& s) { return s.Keep.empty(); }, "keep always"},
      {0, "keep", "90", [](auto& s) { return s.Keep == "90"; }, "keep 90"},
      {0, "keep", "60", [](auto& s) { return s.Keep.empty(); }, "keep not offered"},
      {0, "quiet", "22:00-07:30", [](auto& s) { return s.Quiet == "22:00-07:30"; }, "quiet hours"},
      {0, "quiet", "24:00-07:00", [](auto& s) { return s.Quiet.empty(); }, "hour 24"},
      {0, "quiet", "22-07", [](auto& s) { return s.Quiet.empty(); }, "no minutes"},
      {0, "quiet", "22:60-07:00", [](auto& s) { return s.Quiet.empty(); }, "minute 60"},
      {0, "quiet", "-1:00-07:00", [](auto& s) { return s.Quiet.empty(); }, "negative hour"},
      {0, "quiet", "", [](auto& s) { return s.Quiet.empty(); }, "cleared"},
      {0, "errors", "maybe", [](auto& s) { return s.Errors == "on"; }, "errors on/off only"},
      {0, "usage", "off", [](auto& s) { return s.Usage == "off"; }, "usage off"},
      {0, "usage", "on", [](auto& s) { return s.ReportsAsked; }, "choosing a report answers the question"},
      {0, "errors", "off", [](auto& s) { return s.Errors == "off" && s.ReportsAsked; }, "errors off answers too"},
      {0, "errors", "maybe", [](auto& s) { return !s.ReportsAsked; }, "a refused choice answers nothing"},
      {0, "reportsAsked", "on", [](auto& s) { return s.ReportsAsked && s.Errors == "on" && s.Usage == "on"; }, "defaults kept"},
      {0, "reportsAsked", "off", [](auto& s) { return !s.ReportsAsked; }, "the answer cannot be taken back"},
      {0, "hintShown", "on", [](auto& s) { return s.HintShown; }, "the bar's hint was shown"},
      {0, "hintShown", "yes", [](auto& s) { return !s.HintShown; }, "hint flag on only"},
      {0, "autostart", "on", [](auto& s) { return s.Autostart && s.Asked; }, "autostart on"},
      {0, "autostart", "yes", [](auto& s) { return !s.Autostart && s.Asked; }, "autostart anything else"},
      {0, "grade2", "bar", [](auto& s) { return s.Grade2 == "blink,sound,toast,bar"; }, "grade toggled in"},
      {0, "grade3", "bar", [](auto& s) { return s.Grade3 == "blink,sound,toast"; }, "grade toggled out"},
      {0, "linkStockURL", "https://x/{sym}", [](auto& s) { return s.LinkStockURL == "https://x/{sym}"; }, "url"},
      {0, "freeY", "0.5", [](auto& s) { return s.FreeY == 0; }, "no key for freeY"},
      {0, "hidden", "true", [](auto& s) { return !s.Hidden; }, "no key for hidden"},
      {0, "nonsense", "1", [](auto& s) { return s == base(); }, "unknown key"},
      {7, "position", "bottom", [](auto& s) { return s.Position == "bottom"; }, "line 7 is global"},
      {-1, "span", "join", [](auto& s) { return s.Span == "join"; }, "negative line is global"},
      {3, "rows", "3", [](auto& s) { return s.Lines[2].Rows == 1; }, "rows other than 2"},
      {3, "rows", "2", [](auto& s) { return s.Lines[2].Rows == 2; }, "rows 2"},
      {3, "size", "9", [](auto& s) { return s.Lines[2].Size == 13; }, "size below range"},
      {6, "size", "26", [](auto& s) { return s.Lines[5].Size == 26; }, "size top"},
      {1, "alpha", "39", [](auto& s) { return s.Lines[0].Alpha == 100; }, "alpha below range"},
      {2, "sound", "bell", [](auto& s) { return s.Lines[1].Sound == "bell" && s.Lines[0].Sound == "chime"; }, "one line"},
      {1, "position", "bottom", [](auto& s) { return s.Position == "top"; }, "global key on a line"},
  };
  for (auto& c : cases) {
    Settings s = base();
    applySetting(s, c.line, c.key, c.value);
    EXPECT_TRUE(c.holds(s)) << c.what;
  }
}

TEST(ApplySetting, HugeValuesAreHandled) {
  Settings s = base();
  std::string huge(1 << 20, '9');
  EXPECT_FALSE(applySetting(s, 0, "volume", huge));
  EXPECT_FALSE(applySetting(s, 0, "quiet", huge));
  // A text setting takes up to kMaxSettingText bytes, never more.
  EXPECT_FALSE(applySetting(s, 0, "position", huge));
  EXPECT_FALSE(applySetting(s, 3, "font", huge));
  EXPECT_FALSE(applySetting(s, 0, "linkCryptoURL", std::string(kMaxSettingText + 1, 'u')));
  EXPECT_EQ(s, base());
  EXPECT_TRUE(applySetting(s, 0, "linkCryptoURL", std::string(kMaxSettingText, 'u')));
  EXPECT_EQ(s.LinkCryptoURL.size(), kMaxSettingText);
}

TEST(ApplySetting, AGradeListHasABoundedCountOfItems) {
  Settings s = base();
  s.Grade1 = "";
  for (size_t i = 0; i < kMaxGradeItems; ++i) EXPECT_TRUE(applySetting(s, 0, "grade1", "w" + std::to_string(i)));
  const std::string full = s.Grade1;
  EXPECT_FALSE(applySetting(s, 0, "grade1", "one-more"));
  EXPECT_EQ(s.Grade1, full);
  // Toggling one out still works on a full list.
  EXPECT_TRUE(applySetting(s, 0, "grade1", "w0"));
  EXPECT_TRUE(applySetting(s, 0, "grade1", "one-more"));
}

TEST(ToggleIn, AddsRemovesAndCleans) {
  struct {
    const char *list, *item, *want;
  } cases[] = {
      {"blink,sound,toast", "sound", "blink,toast"},
      {"blink,toast", "sound", "blink,toast,sound"},
      {"", "blink", "blink"},
      {"blink", "blink", ""},
      {",,blink,,sound,", "toast", "blink,sound,toast"},
      {"sound,blink,sound", "sound", "blink"},
  };
  for (auto& c : cases) EXPECT_EQ(toggleIn(c.list, c.item), c.want) << c.list << " / " << c.item;
}

struct ServiceFixture : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  std::unique_ptr<TickerService> svc;
  std::atomic<int> applies{0};

  void SetUp() override {
    svc = std::make_unique<TickerService>(fake.platform(dir.str()), Stores{newStore(dir.str())});
    svc->applyNowFn = [this] { ++applies; };
    svc->bars.edge.hwnd = 11;
    svc->bars.edge2.hwnd = 12;
  }
  void TearDown() override { fake.shell->drain(); }

  void reserveBoth() {
    for (Edge* e : {&svc->bars.edge, &svc->bars.edge2}) {
      fake.os->reserveNew(e->hwnd);
      e->reserved = true;
    }
  }
  std::string fileText() { return dir.read("Tickwell/settings.json"); }
};

TEST_F(ServiceFixture, RejectedValueStillWritesReleasesAndApplies) {
  reserveBoth();
  Settings s = svc->Set(0, "monitor", "17");
  fake.shell->drain();
  EXPECT_EQ(s.Monitor, 0);
  EXPECT_FALSE(svc->bars.edge.reserved);
  EXPECT_FALSE(svc->bars.edge2.reserved);
  EXPECT_FALSE(fake.os->registered(11));
  EXPECT_FALSE(fileText().empty());
  EXPECT_EQ(applies, 1);
}

TEST_F(ServiceFixture, GlobalKeyFromALineNumberSkipsLineZeroEffects) {
  reserveBoth();
  bool pruned = false;
  svc->prune = [&](std::string) { pruned = true; };
  Settings s = svc->Set(7, "handle", "left");
  svc->Set(7, "keep", "30");
  fake.shell->drain();
  EXPECT_EQ(s.Handle, "left");
  EXPECT_TRUE(svc->bars.edge.reserved);
  EXPECT_TRUE(svc->bars.edge2.reserved);
  svc->tasks.stopAll();
  EXPECT_FALSE(pruned);
  EXPECT_EQ(applies, 2);
}

TEST_F(ServiceFixture, LineZeroSideEffects) {
  std::atomic<int> consent{0};
  std::string prunedWith = "unset";
  std::mutex m;
  svc->afterConsent = [&] { ++consent; };
  svc->prune = [&](std::string keep) {
    std::lock_guard lock(m);
    prunedWith = keep;
  };
  svc->Set(0, "errors", "off");
  svc->Set(0, "errors", "on");
  svc->Set(0, "keep", "365");
  svc->Set(0, "autostart", "on");
  svc->tasks.stopAll();  // joins the side-effect tasks
  EXPECT_EQ(consent, 1);
  EXPECT_EQ(prunedWith, "365");
  EXPECT_TRUE(fake.shell->autostartEnabled());
  svc->Set(0, "autostart", "off");
  EXPECT_FALSE(fake.shell->autostartEnabled());
}

// Until the user has seen the choice, the previous run's crash is not
// reported; keeping the defaults reports it, declining error reports does not.
TEST_F(ServiceFixture, ThePreviousCrashWaitsForTheAnswer) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> sets;
    int reports;
    const char* what;
  };
  const Case cases[] = {
      {{}, 0, "not asked yet"},
      {{{"reportsAsked", "on"}}, 1, "defaults kept"},
      {{{"errors", "off"}, {"reportsAsked", "on"}}, 0, "error reports declined"},
      {{{"errors", "on"}}, 1, "error reports chosen"},
      {{{"usage", "off"}, {"reportsAsked", "on"}}, 1, "only usage declined"},
  };
  for (const Case& c : cases) {
    test::TempDir own;
    TickerService one(fake.platform(own.str()), Stores{newStore(own.str())});
    one.applyNowFn = [] {};
    std::atomic<int> reports{0};
    one.afterConsent = [&] { ++reports; };
    for (const auto& [key, value] : c.sets) one.Set(0, key, value);
    fake.shell->drain();  // the queued placements run while the service is whole
    one.tasks.stopAll();
    EXPECT_EQ(reports, c.reports) << c.what;
  }
}

TEST_F(ServiceFixture, PlatformWordsNameThisSystem) {
  Registry r;
  svc->bind(r);
  auto res = r.call("PlatformWords", Json::array());
  ASSERT_TRUE(res.ok()) << res.error();
#ifdef _WIN32
  EXPECT_EQ((*res)["startup"], "Start with Windows");
#else
  EXPECT_EQ((*res)["startup"], "Start when I sign in");
  EXPECT_EQ((*res)["keyStore"], "your desktop's keyring");
#endif
  EXPECT_EQ(*res, toJson(platformWords()));
  EXPECT_EQ(linuxWords().startup, "Start when I sign in");
  EXPECT_EQ(windowsWords().startup, "Start with Windows");
  EXPECT_EQ(windowsWords().keyStore, "Windows Credential Manager");
  for (const PlatformWords* w : {&linuxWords(), &windowsWords()})
    for (const std::string* text : {&w->startup, &w->keyStore, &w->notification, &w->dataFolder})
      EXPECT_FALSE(text->empty());
}

TEST_F(ServiceFixture, CopyStyleAndResetLine) {
  svc->Set(2, "bg", "#102030");
  fake.shell->drain();
  applies = 0;
  Settings s = svc->CopyStyle(2, 5);
  EXPECT_EQ(s.Lines[4].Bg, "#102030");
  EXPECT_EQ(svc->CopyStyle(2, 2), s);
  EXPECT_EQ(svc->CopyStyle(0, 3), s);
  EXPECT_EQ(svc->CopyStyle(2, 7), s);
  s = svc->ResetLine(5);
  EXPECT_EQ(s.Lines[4], defaultStyle());
  EXPECT_EQ(svc->ResetLine(0), s);
  fake.shell->drain();
  EXPECT_EQ(applies, 2);  // only the two real changes apply
}

// Every name the program binds has an id no other name has (a pair would
// make bind throw here), and names found by a shared hash run nothing.
TEST_F(ServiceFixture, EveryBoundNameHasAnIdOfItsOwn) {
  Registry r;
  ASSERT_NO_THROW(svc->bind(r));
  auto names = r.names();
  EXPECT_GT(names.size(), 50u);
  std::set<uint32_t> ids;
  for (const auto& name : names) {
    EXPECT_TRUE(ids.insert(fnv1a(name)).second) << name;
    EXPECT_EQ(r.nameOf(fnv1a(name)), name);
  }
  for (const char* forged : {"TL0agB6", "X6KaeCx", "neGaf4r"})
    EXPECT_EQ(r.call(forged, Json::array()).error(), "unknown operation") << forged;
}

TEST_F(ServiceFixture, BoundOperationsThroughTheRegistry) {
  Registry r;
  svc->bind(r);
  auto res = r.call("Set", Json::array({3, "size", "20"}));
  ASSERT_TRUE(res.ok()) << res.error();
  EXPECT_EQ((*res)["lines"][2]["size"], 20);
  EXPECT_EQ((*res).begin().key(), "position");
  auto bad = r.call("Set", Json::array({"three", "size", "20"}));
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("argument 1"), std::string::npos);
  EXPECT_FALSE(r.call("Set", Json::array({3})).ok());
  EXPECT_FALSE(r.call("Set", Json::object()).ok());
  EXPECT_FALSE(r.call("Set", Json::array({3, "size", nullptr})).ok());
  EXPECT_EQ(r.call("Nope", Json::array()).error(), "unknown operation");
  auto byId = r.call(fnv1a("Settings"), Json::array());
  ASSERT_TRUE(byId.ok());
  EXPECT_EQ((*byId)["lines"][2]["size"], 20);
}

TEST_F(ServiceFixture, ChangesTheNextStartWouldRefuseAreRefusedBeforeWriting) {
  Registry r;
  svc->bind(r);
  ASSERT_TRUE(r.call("Set", Json::array({0, "position", "bottom"})).ok());
  const std::string written = fileText();
  // Five 15 MiB texts once made a 79 MB file that the next start reset to the defaults.
  const std::string huge(15u << 20, 'x');
  for (const char* key : {"position", "linkCryptoURL", "linkIndexURL", "linkStockURL", "span"}) {
    auto res = r.call("Set", Json::array({0, key, huge}));
    ASSERT_FALSE(res.ok()) << key;
    EXPECT_NE(res.error().find("longer than"), std::string::npos) << res.error();
  }
  auto line = r.call("Set", Json::array({2, "font", huge}));
  EXPECT_FALSE(line.ok());
  for (int i = 0; i < 40; ++i) (void)r.call("Set", Json::array({0, "grade2", "w" + std::to_string(i)}));
  EXPECT_LE(svc->settingsStore->get().Grade2.size(), kMaxSettingText);
  // Nothing of it was kept in memory, and the file still reads at the next start.
  EXPECT_EQ(svc->settingsStore->get().Position, "bottom");
  EXPECT_EQ(newStore(dir.str())->get(), svc->settingsStore->get());
  EXPECT_LE(fileText().size(), 64u << 10) << "far from the file's cap";
  EXPECT_NE(written, "");
}

TEST(SettingsStore, AChangePastTheFilesCapIsUndoneAndNotWritten) {
  test::TempDir dir;
  auto store = newStore(dir.str());
  store->update([](Settings& s) { s.Position = "bottom"; });
  const std::string before = dir.read("Tickwell/settings.json");
  // Past every Set check, straight at the store: the file's own cap still holds.
  Settings after = store->update([](Settings& s) { s.HTSPath.assign(kMaxSettingsFile, 'p'); });
  EXPECT_TRUE(after.HTSPath.empty());
  EXPECT_TRUE(store->get().HTSPath.empty());
  EXPECT_EQ(dir.read("Tickwell/settings.json"), before);
}

}  // namespace
}  // namespace tw
