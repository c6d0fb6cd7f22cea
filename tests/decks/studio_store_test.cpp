// The deck store: "lines.json" read at start, the first layout, the lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/globals.h"
#include "deck_builders.h"
#include "decks/studio_store.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using Keys = std::vector<std::string>;

struct Store : ::testing::Test {
  test::TempDir dir;
  void SetUp() override { indexesOn = false; }
  void writeLines(const std::string& text) {
    std::filesystem::create_directories(dir.path() / "Tickwell");
    dir.write("Tickwell/lines.json", text);
  }
  std::shared_ptr<StudioStore> open() { return newStudioStore(dir.str()); }
};

TEST_F(Store, TheFolderIsTickwellUnderTheConfigurationFolder) {
  EXPECT_EQ(open()->dir, dir.file("Tickwell"));
  EXPECT_EQ(open()->linesPath(), dir.file("Tickwell/lines.json"));
  EXPECT_EQ(newStudioStore("")->dir, "Tickwell");
}

TEST_F(Store, StoredLinesMakeTheFirstLayoutWithoutRowsStocksOrNews) {
  StudioLine c = test::crypto(2, {"ETH@Binance/USDT", "BTC"});
  c.Parts = {test::rulePart(test::rule("amt", 3))};
  StudioLine s = test::deck(1, "EQ", "Stocks", {"AAPL"});
  StudioLine n = test::deck(3, "NW", "News");
  n.Parts = {test::newsPart({"wire"})};
  writeLines(linesText({n, c, s}));
  auto store = open();
  auto layout = store->layout();
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].Keys, (Keys{"x:binance/USDT:ETH", "c:BTC"}));
  EXPECT_EQ(store->coins(), Keys{"BTC"});
  EXPECT_TRUE(store->stocks().empty());
  // The loaded lines are kept sorted by slot.
  auto lines = store->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Line, 1);
  EXPECT_EQ(lines[2].Line, 3);
}

TEST_F(Store, ADamagedFileStartsWithoutDecks) {
  const std::string good = linesText({test::crypto(1, {"PEPE"})});
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not JSON", "lines!"},
      {"an object", R"({"line":1,"mk":"CR","syms":["PEPE"]})"},
      {"a list of numbers", "[1,2,3]"},
      {"a field of the wrong type", R"([{"line":1,"mk":"CR","syms":"PEPE"}])"},
      {"binary", std::string("\x00\xff\xfe[", 4)},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
  };
  for (const auto& c : cases) {
    writeLines(c.text);
    auto store = open();
    EXPECT_TRUE(store->lines().empty()) << c.what;
    ASSERT_EQ(store->layout().size(), 1u) << c.what;
    EXPECT_EQ(store->layout()[0].Name, "Sample crypto") << c.what;
    EXPECT_EQ(store->coins(), (Keys{"BTC", "ETH", "SOL", "XRP", "BNB", "DOGE", "ADA", "LINK", "AVAX", "DOT"}));
    // Reading never rewrites the file.
    EXPECT_EQ(dir.read("Tickwell/lines.json"), c.text) << c.what;
  }
  writeLines("null");
  EXPECT_TRUE(open()->lines().empty());
  writeLines(good);
  EXPECT_EQ(open()->coins(), Keys{"PEPE"});
}

TEST_F(Store, AFileTooLargeToReadCountsAsUnreadable) {
  std::filesystem::create_directories(dir.path() / "Tickwell");
  {
    std::ofstream out(dir.file("Tickwell/lines.json"), std::ios::binary);
    out << "[";
    out.seekp(static_cast<std::streamoff>(kMaxLinesFile) + 1);
    out << "]";
  }
  auto store = open();
  EXPECT_TRUE(store->lines().empty());
  EXPECT_EQ(store->layout()[0].Name, "Sample crypto");
}

TEST(LinesText, RoundTripsEveryField) {
  StudioLine l = test::crypto(4, {"BTC@Coinbase/USD"}, true);
  l.Name = "Ünïcode \"quoted\" deck";
  l.Parts = {test::rulePart(test::rule("los", -1, "Upbit", "KRW")), test::symsPart({"ADA"}), test::newsPart({"a", "b"}, "x,y")};
  l.Parts[0].Rule->Conds = {Cond{"amt", "≤", 1.5}};
  l.Parts[0].Rule->Skip = {"USDT"};
  l.Parts[0].Rule->Stable = true;
  l.Names = {{"AAPL", "Apple"}};
  AlertRule a = test::alertOn("BTC");
  a.Grade = 3;
  a.Freq = "Only once";
  a.Ch = "Telegram message";
  a.Exp = "On a date";
  a.Until = "2027-01-02";
  a.Made = 1700000000000;
  a.ID = "a1";
  a.Off = true;
  l.Alerts = {a};
  std::vector<StudioLine> lines = {l, StudioLine{}};
  auto back = parseLines(linesText(lines));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, lines);
  EXPECT_EQ(linesText(*back), linesText(lines));
}

}  // namespace
}  // namespace tw
