// Loading, repairing and writing settings.json.
#include <gtest/gtest.h>

#include <thread>

#include "app/settings_store.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using test::TempDir;

struct StoreFixture : ::testing::Test {
  TempDir dir;
  std::string settingsFile() const { return dir.file("Tickwell/settings.json"); }
  std::shared_ptr<Store> load(const std::string& text) {
    dir.write("Tickwell/settings.json", text);
    return newStore(dir.str());
  }
};

TEST_F(StoreFixture, NoFileGivesBuiltInRecordWithRepairs) {
  auto st = newStore(dir.str());
  Settings s = st->get();
  EXPECT_EQ(s.Position, "top");
  EXPECT_EQ(s.Errors, "on");
  EXPECT_EQ(s.Usage, "on");
  EXPECT_EQ(s.LinkStock, "tradingview");
  EXPECT_EQ(s.LinkCrypto, "tradingview");
  EXPECT_EQ(s.Grade1, "blink");
  EXPECT_EQ(s.Grade2, "blink,sound,toast");
  EXPECT_EQ(s.Grade3, "blink,sound,toast,bar");
  EXPECT_EQ(s.Volume, 70);
  EXPECT_EQ(s.Mark, 60);
  EXPECT_EQ(s.Flash, 4);
  EXPECT_EQ(s.Handle, "right");
  for (auto& l : s.Lines) EXPECT_EQ(l, defaultStyle());
  // Nothing is written until the first change.
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Tickwell"));
}

TEST_F(StoreFixture, ZeroAndEmptyValuesTheUserChoseSurvive) {
  auto s = load(R"({"volume": 0, "mark": 0, "grade1": "", "grade2": "", "errors": ""})")->get();
  EXPECT_EQ(s.Volume, 0);
  EXPECT_EQ(s.Mark, 0);
  EXPECT_EQ(s.Grade1, "");
  EXPECT_EQ(s.Grade2, "");
  EXPECT_EQ(s.Errors, "on");  // errors cannot stay empty
}

TEST_F(StoreFixture, ShortLinesArrayGetsDefaultsForTheRest) {
  auto s = load(R"({"lines": [{"size": 20, "speed": "2x"}, {"bg": "#112233"}]})")->get();
  EXPECT_EQ(s.Lines[0].Size, 20);
  EXPECT_EQ(s.Lines[0].Speed, "2x");
  EXPECT_EQ(s.Lines[0].Font, "mono");  // absent keys keep the built-in value
  EXPECT_EQ(s.Lines[1].Bg, "#112233");
  for (int i = 2; i < 6; ++i) EXPECT_EQ(s.Lines[i], defaultStyle()) << "line " << i + 1;
}

TEST_F(StoreFixture, LineRepairs) {
  auto s = load(R"({"lines": [
      {"icon": "", "show": "icon"},
      {"rows": 0, "show": "name"},
      {"motion": "", "change": "abs", "gap": "wide", "label": "hide"},
      {"sound": "", "alpha": 0, "alert": "red"},
      {"size": 0, "speed": "4x"},
      {}, {}, {}]})")->get();
  EXPECT_EQ(s.Lines[0].Icon, "auto");
  EXPECT_EQ(s.Lines[0].Show, "sym");
  EXPECT_EQ(s.Lines[1].Rows, 1);
  EXPECT_EQ(s.Lines[1].Show, "sym");
  EXPECT_EQ(s.Lines[2].Motion, "scroll");
  EXPECT_EQ(s.Lines[2].Change, "pct");
  EXPECT_EQ(s.Lines[2].Gap, "normal");
  EXPECT_EQ(s.Lines[2].Label, "show");
  EXPECT_EQ(s.Lines[3].Sound, "chime");
  EXPECT_EQ(s.Lines[3].Alpha, 100);
  EXPECT_EQ(s.Lines[3].Alert, "gold");
  EXPECT_EQ(s.Lines[4], defaultStyle());  // size 0 replaces the whole line
}

struct BadFile {
  const char* name;
  const char* text;
};

class BadFiles : public StoreFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, FallBackToTheBuiltInRecord) {
  auto s = load(GetParam().text)->get();
  Settings expected = builtInSettings();
  repairLines(expected);
  repairGlobals(expected, "/nonexistent");
  EXPECT_EQ(s, expected);
}

INSTANTIATE_TEST_SUITE_P(Store, BadFiles,
                         ::testing::Values(BadFile{"empty", ""}, BadFile{"truncated", R"({"position": "bottom", "vol)"},
                                           BadFile{"array", R"([1, 2, 3])"}, BadFile{"string", R"("top")"},
                                           BadFile{"binary", "\x01\x02\xff\xfe"}, BadFile{"null", "null"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting no settings file has: refused whole, as a damaged file is, before
// anything walks it.
TEST_F(StoreFixture, DeepNestingFallsBackToTheBuiltInRecord) {
  Settings expected = builtInSettings();
  repairLines(expected);
  repairGlobals(expected, "/nonexistent");
  std::string objects;
  for (int i = 0; i < 50'000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(50'000, '}');
  for (const std::string& text : {R"({"position": "bottom", "lines": )" + std::string(50'000, '[') +
                                      std::string(50'000, ']') + "}",
                                  R"({"position": "bottom", "freeY": )" + objects + "}",
                                  R"({"position": "bottom", "lines": [)" + std::string(200, '[') +
                                      std::string(200, ']') + "]}"})
    EXPECT_EQ(load(text)->get(), expected) << text.substr(0, 60);
}

TEST_F(StoreFixture, WrongTypesLeaveOnlyThatFieldAlone) {
  auto s = load(R"({"position": 5, "volume": "loud", "flash": 2.5, "blink": 1e30, "monitor": 99999999999999999999,
                    "hidden": "yes", "freeY": "x", "mouse": "take", "span": null, "space": "float",
                    "lines": [{"size": "big", "speed": "3x"}, 7, {"rows": true, "font": "sans"}]})")
               ->get();
  EXPECT_EQ(s.Position, "top");
  EXPECT_EQ(s.Volume, 70);
  EXPECT_EQ(s.Flash, 4);
  EXPECT_EQ(s.Blink, 0);
  EXPECT_EQ(s.Monitor, 0);
  EXPECT_FALSE(s.Hidden);
  EXPECT_EQ(s.FreeY, 0);
  EXPECT_EQ(s.Mouse, "take");
  EXPECT_EQ(s.Space, "float");
  EXPECT_EQ(s.Lines[0].Size, 13);
  EXPECT_EQ(s.Lines[0].Speed, "3x");
  EXPECT_EQ(s.Lines[1], defaultStyle());
  EXPECT_EQ(s.Lines[2].Rows, 1);
  EXPECT_EQ(s.Lines[2].Font, "sans");
}

TEST_F(StoreFixture, UpdateWritesEveryFieldInOrder) {
  auto st = newStore(dir.str());
  st->update([](Settings& s) { s.Position = "bottom"; });
  auto doc = nlohmann::ordered_json::parse(dir.read("Tickwell/settings.json"));
  std::vector<std::string> keys;
  for (auto& [k, v] : doc.items()) keys.push_back(k);
  ASSERT_EQ(keys.size(), 36u);
  EXPECT_EQ(keys.front(), "position");
  EXPECT_EQ(keys[1], "freeY");
  EXPECT_EQ(keys.back(), "lines");
  EXPECT_EQ(doc["position"], "bottom");
  ASSERT_EQ(doc["lines"].size(), 6u);
  EXPECT_EQ(doc["lines"][0].begin().key(), "speed");
  EXPECT_EQ(doc["lines"][0].size(), 16u);
  // Two-space indentation, as the file is meant to be read by people too.
  EXPECT_NE(dir.read("Tickwell/settings.json").find("\n  \"position\": \"bottom\""), std::string::npos);
  // And it reads back as the same record.
  EXPECT_EQ(newStore(dir.str())->get(), st->get());
}

TEST_F(StoreFixture, ConcurrentUpdatesLeaveTheFileEqualToTheLastRecord) {
  auto st = newStore(dir.str());
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) st->update([&](Settings& s) { s.Volume = t * 100 + i; s.Repeat = std::to_string(i); });
    });
  threads.clear();
  auto onDisk = newStore(dir.str())->get();
  EXPECT_EQ(onDisk, st->get());
}

TEST_F(StoreFixture, InterruptedWriteLeavesThePreviousFileIntact) {
  auto st = newStore(dir.str());
  st->update([](Settings& s) { s.Position = "bottom"; });
  std::string before = dir.read("Tickwell/settings.json");
  setBeforeRenameHook([](const std::string&) { return false; });
  st->update([](Settings& s) { s.Position = "free"; });
  setBeforeRenameHook(nullptr);
  EXPECT_EQ(dir.read("Tickwell/settings.json"), before);
  EXPECT_EQ(st->get().Position, "free");  // the change stays in memory
}

TEST_F(StoreFixture, UnwritableFolderKeepsTheChangeInMemory) {
  auto st = newStore(dir.str());
  std::filesystem::remove_all(dir.path() / "Tickwell");
  auto s = st->update([](Settings& rec) { rec.Volume = 5; });
  EXPECT_EQ(s.Volume, 5);
  EXPECT_EQ(st->get().Volume, 5);
}

TEST_F(StoreFixture, HasKey) {
  dir.write("a.json", R"({"volume": 0})");
  dir.write("b.json", R"([{"volume": 0}])");
  dir.write("c.json", R"({"x": {"volume": 1}})");
  EXPECT_TRUE(hasKey(dir.file("a.json"), "volume"));
  EXPECT_FALSE(hasKey(dir.file("b.json"), "volume"));
  EXPECT_FALSE(hasKey(dir.file("c.json"), "volume"));  // top level only
  EXPECT_FALSE(hasKey(dir.file("missing.json"), "volume"));
}

TEST(LineHeight, FollowsSizeAndRows) {
  struct Case {
    int64_t size, rows;
    int height;
  } cases[] = {{13, 1, 30}, {13, 2, 51}, {20, 1, 46}, {26, 2, 101}, {0, 1, 30}, {9, 2, 51}, {10, 1, 23}};
  for (auto c : cases) {
    LineStyle l = defaultStyle();
    l.Size = c.size;
    l.Rows = c.rows;
    EXPECT_EQ(lineHeight(l), c.height) << c.size << "/" << c.rows;
  }
}

}  // namespace
}  // namespace tw
