// The studio's operations: its document, publishing, deck export, clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "decks/studio_ops.h"
#include "platform/files.h"
#include "service_fixture.h"

namespace tw {
namespace {

using test::crypto;
using test::deck;

struct Studio : ::testing::Test {
  test::RecordingService rec;
  TickerService& svc = *rec.svc;
  Registry registry;
  void SetUp() override { svc.bind(registry); }
  std::string linesFile() { return readFile(svc.studioStore->linesPath()).value_or("<none>"); }
  Result<Json> call(const std::string& name, Json args) { return registry.call(name, args); }
  // The loaded document, or "<error: ...>".
  std::string load() {
    auto r = svc.StudioLoad();
    return r ? *r : "<error: " + r.error() + ">";
  }
};

TEST_F(Studio, TheDocumentIsKeptAsTheExactText) {
  EXPECT_EQ(load(), "");  // missing: first start
  EXPECT_EQ(svc.studioStore->lastStudioSave(), WallTime{});
  const std::string doc = "{\"comps\":[],\"decks\":[{\"id\":\"d1\",\"nm\":\"한국\"}],  \"mk\":\"CR\"}\n";
  ASSERT_TRUE(call("StudioSave", Json::array({doc})).ok());
  EXPECT_EQ(load(), doc);
  EXPECT_EQ(*call("StudioLoad", Json::array()), doc);
  EXPECT_EQ(svc.studioStore->lastStudioSave(), rec.fake.clock->now());
#if !defined(_WIN32)  // Windows files have no Unix mode
  auto mode = std::filesystem::status(svc.studioStore->studioPath()).permissions();
  EXPECT_EQ(mode & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
#endif
}

TEST_F(Studio, ASaveThatIsNotADocumentKeepsTheStoredOne) {
  const std::string doc = R"({"decks":[]})";
  svc.StudioSave(doc);
  WallTime saved = svc.studioStore->lastStudioSave();
  rec.fake.clock->advance(std::chrono::seconds{5});
  for (std::string bad : {"", "   ", "{\"decks\":[", "[1,2]", "\"text\"", "null", "garbage"}) {
    svc.StudioSave(bad);
    EXPECT_EQ(load(), doc) << bad;
  }
  EXPECT_EQ(svc.studioStore->lastStudioSave(), saved);
  // Not a text at all: the call itself fails.
  EXPECT_FALSE(call("StudioSave", Json::array({Json::object()})).ok());
  EXPECT_FALSE(call("StudioSave", Json::array()).ok());
  EXPECT_EQ(load(), doc);
}

TEST_F(Studio, ASaveThatIsNotWrittenIsAnErrorOfTheCall) {
  const std::string doc = R"({"decks":[]})";
  ASSERT_TRUE(call("StudioSave", Json::array({doc})).ok());
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut off", "{\"decks\":["},
      {"not an object", "[1,2]"},
      // What JSON.stringify writes for a text holding half of a character pair.
      {"a lone surrogate", R"({"decks":[{"nm":"\ud800"}]})"},
      {"a lone low surrogate", R"({"decks":[{"nm":"a\udc00b"}]})"},
      {"bytes that are not UTF-8", "{\"decks\":[{\"nm\":\"\xff\"}]}"},
      {"larger than a load reads", "{\"pad\":\"" + std::string(kMaxStudioFile, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    auto r = call("StudioSave", Json::array({c.text}));
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(load(), doc) << c.what;
  }
  // A whole character pair is fine.
  const std::string pair = R"({"decks":[{"nm":"\ud83d\ude00"}]})";
  EXPECT_TRUE(call("StudioSave", Json::array({pair})).ok());
  EXPECT_EQ(load(), pair);
}

TEST_F(Studio, AnUnreadableDocumentIsAnErrorAndIsNeverSavedOver) {
  const std::string path = svc.studioStore->studioPath();
  std::filesystem::create_directories(svc.studioStore->dir);
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder where the file should be", [&] { std::filesystem::create_directories(path); }},
      {"a runaway file",
       [&] {
         std::ofstream out(path, std::ios::binary);
         out.seekp(static_cast<std::streamoff>(kMaxStudioFile) + 10);
         out.put('}');
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(path);
    c.make();
    const auto before = std::filesystem::status(path).type();
    const auto size = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path) : 0;

    auto loaded = call("StudioLoad", Json::array());
    ASSERT_FALSE(loaded.ok()) << c.what;
    EXPECT_NE(loaded.error().find(path), std::string::npos) << c.what << ": " << loaded.error();
    // The page could not read it: what it sends now would replace the user's studio.
    svc.StudioSave(R"({"decks":[]})");
    EXPECT_EQ(std::filesystem::status(path).type(), before) << c.what;
    if (size) {
      EXPECT_EQ(std::filesystem::file_size(path), size) << c.what;
    }
    EXPECT_EQ(svc.studioStore->lastStudioSave(), WallTime{}) << c.what;
  }

  // Mended by the user and loaded again: saves are written once more.
  std::filesystem::remove_all(path);
  EXPECT_EQ(load(), "");
  svc.StudioSave(R"({"decks":[]})");
  EXPECT_EQ(load(), R"({"decks":[]})");
}

TEST_F(Studio, ASaveNeverReplacesAFileThatBecameUnreadable) {
  svc.StudioSave(R"({"decks":[1]})");
  ASSERT_EQ(load(), R"({"decks":[1]})");
  // Replaced behind the page's back by something that cannot be read.
  std::filesystem::remove(svc.studioStore->studioPath());
  std::filesystem::create_directories(svc.studioStore->studioPath());
  svc.StudioSave(R"({"decks":[2]})");
  EXPECT_TRUE(std::filesystem::is_directory(svc.studioStore->studioPath()));
}

TEST_F(Studio, PublishingTheSameLinesTwiceWritesAndRelaysOnce) {
  std::vector<StudioLine> six;
  for (int slot = 1; slot <= 6; ++slot) six.push_back(crypto(slot, {"BTC", "ETH"}));
  svc.StudioPublish(six);
  EXPECT_EQ(rec.relayouts, 1);
  const std::string written = linesFile();
  EXPECT_EQ(written, linesText(six));
  std::filesystem::remove(svc.studioStore->linesPath());
  svc.StudioPublish(six);
  EXPECT_EQ(rec.relayouts, 1);
  EXPECT_FALSE(std::filesystem::exists(svc.studioStore->linesPath()));

  // A change writes and relays again; the file reads back as published.
  six[5].Name = "Renamed";
  svc.StudioPublish(six);
  EXPECT_EQ(rec.relayouts, 2);
  auto back = parseLines(linesFile());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, six);
}

TEST_F(Studio, TheLinesFileFormIsCompactInFieldOrder) {
  StudioLine l = crypto(2, {"BTC@Coinbase/USD"});
  l.Parts = {test::rulePart(test::rule("amt", 10)), test::newsPart({"wire"})};
  l.Parts[0].Rule->Conds = {Cond{"chg", "≥", 5}};
  l.Names = {{"005930", "Samsung"}};
  l.Alerts = {test::alertOn("SOL")};
  svc.StudioPublish({l});
  EXPECT_EQ(linesFile(),
            R"([{"line":2,"name":"Deck 2","mk":"CR","syms":["BTC@Coinbase/USD"],"parts":[)"
            R"({"syms":[],"rule":{"by":"amt","n":10,"conds":[{"m":"chg","op":"≥","v":5.0}],"skip":[],"cat":"All","stable":false,"set":"USD","ex":"Coinbase"},"news":null},)"
            R"({"syms":[],"rule":null,"news":{"feeds":[{"name":"wire","short":"wir","url":"https://news.test/wire"}],"kw":""}}],)"
            R"("names":{"005930":"Samsung"},)"
            R"("alerts":[{"who":"SOL","c":"up","v":1.0,"grade":0,"freq":"","ch":"","exp":"","until":"","made":0,"id":"","off":false}],)"
            R"("both":false}])");
}

TEST_F(Studio, AWriteFailureStillReplacesTheLinesAndTheLayout) {
  // The deck folder cannot be created: a file stands in its way.
  test::TempDir other;
  other.write("Tickwell", "not a folder");
  test::RecordingService blocked(other.str());
  TickerService& service = *blocked.svc;
  service.StudioPublish({crypto(1, {"PEPE"})});
  EXPECT_EQ(service.studioStore->lines().size(), 1u);
  EXPECT_EQ(service.Layout()[0].Keys, std::vector<std::string>{"c:PEPE"});
  EXPECT_EQ(blocked.layoutEvents(), 1);
}

TEST_F(Studio, MalformedPublishesAreRefusedAndNothingStoredIsLost) {
  ASSERT_TRUE(call("StudioPublish", Json::array({Json::array({Json(crypto(1, {"BTC"}))})})).ok());
  const std::string stored = linesFile();
  const int relayouts = rec.relayouts;
  struct Case {
    const char* what;
    Json arg;
  } cases[] = {
      {"not a list", Json::object()},
      {"a number", 5},
      {"a line that is a text", Json::array({"line"})},
      {"slot as text", Json::parse(R"([{"line":"1","mk":"CR"}])")},
      {"slot with a fraction", Json::parse(R"([{"line":1.5,"mk":"CR"}])")},
      {"symbols not a list", Json::parse(R"([{"line":1,"mk":"CR","syms":"BTC"}])")},
      {"a symbol that is a number", Json::parse(R"([{"line":1,"mk":"CR","syms":["BTC",5]}])")},
      {"names not texts", Json::parse(R"([{"line":1,"mk":"EQ","names":{"A":1}}])")},
      {"a rule that is a list", Json::parse(R"([{"line":1,"mk":"CR","parts":[{"rule":[]}]}])")},
      {"a condition of the wrong shape", Json::parse(R"([{"line":1,"mk":"CR","parts":[{"rule":{"conds":[{"v":"x"}]}}]}])")},
      {"an alert of the wrong shape", Json::parse(R"([{"line":1,"mk":"CR","alerts":[{"grade":"high"}]}])")},
      {"null", nullptr},
      {"a top N past the signed range", Json::parse(R"([{"line":1,"mk":"CR","parts":[{"rule":{"n":10000000000000000000}}]}])")},
      {"a top N as a float past the range", Json::parse(R"([{"line":1,"mk":"CR","parts":[{"rule":{"n":1e20}}]}])")},
  };
  for (const auto& c : cases) {
    auto r = call("StudioPublish", Json::array({c.arg}));
    EXPECT_FALSE(r.ok()) << c.what;
  }
  // Null as the first of several arguments.
  EXPECT_FALSE(call("StudioPublish", Json::parse("[null, 1, 2, 3]")).ok());
  EXPECT_EQ(linesFile(), stored);
  EXPECT_EQ(rec.relayouts, relayouts);
  EXPECT_EQ(svc.studioStore->lines().size(), 1u);
}

TEST_F(Studio, PublishesTheNextStartCouldNotReadAreRefused) {
  ASSERT_TRUE(svc.StudioPublish({crypto(1, {"BTC"})}).ok());
  const std::string stored = linesFile();
  const int relayouts = rec.relayouts;
  auto many = [](size_t n, const std::string& item) { return std::vector<std::string>(n, item); };
  struct Case {
    const char* what;
    std::function<std::vector<StudioLine>()> lines;
  } cases[] = {
      {"400,000 lines", [] { return std::vector<StudioLine>(400'000); }},
      {"seven lines", [] { return std::vector<StudioLine>(7); }},
      {"symbols past the bound", [&] { return std::vector{crypto(1, many(kLineBounds.syms + 1, "B@Binance/USDT"))}; }},
      {"a component's symbols past the bound",
       [&] {
         StudioLine l = crypto(1, {});
         l.Parts = {test::symsPart(many(kLineBounds.syms + 1, "B"))};
         return std::vector{l};
       }},
      {"components past the bound",
       [&] {
         StudioLine l = crypto(1, {});
         l.Parts.resize(kLineBounds.parts + 1);
         return std::vector{l};
       }},
      {"alerts past the bound",
       [&] {
         StudioLine l = crypto(1, {"BTC"});
         l.Alerts.assign(kLineBounds.alerts + 1, test::alertOn("BTC"));
         return std::vector{l};
       }},
      {"conditions past the bound",
       [&] {
         StudioLine l = crypto(1, {});
         l.Parts = {test::rulePart(test::rule("amt", 5))};
         l.Parts[0].Rule->Conds.assign(kLineBounds.conds + 1, Cond{"chg", ">", 1});
         return std::vector{l};
       }},
      {"news sources past the bound",
       [&] {
         StudioLine l = test::deck(1, "NW", "News");
         l.Parts = {test::newsPart(many(kLineBounds.feeds + 1, "wire"))};
         return std::vector{l};
       }},
      {"a file larger than a start reads",
       [] {
         // Within every count, larger than 32 MiB once written.
         std::vector<StudioLine> six;
         for (int slot = 1; slot <= 6; ++slot) six.push_back(crypto(slot, {std::string(6u << 20, 'B')}));
         return six;
       }},
  };
  for (const auto& c : cases) {
    auto r = svc.StudioPublish(c.lines());
    EXPECT_FALSE(r.ok()) << c.what;
  }
  EXPECT_EQ(linesFile(), stored);
  EXPECT_EQ(rec.relayouts, relayouts);
  EXPECT_EQ(svc.studioStore->lines(), std::vector{crypto(1, {"BTC"})});

  // At the bounds, a publish is taken and the next start reads it back.
  StudioLine full = crypto(1, many(kLineBounds.syms, "B@Binance/USDT"));
  full.Alerts.assign(kLineBounds.alerts, test::alertOn("BTC"));
  ASSERT_TRUE(svc.StudioPublish({full}).ok());
  auto back = parseLines(linesFile());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, std::vector{full});
}

TEST_F(Studio, OddButWellFormedPublishesAreTakenAsTheyAre) {
  // Absent keys and nulls are empty fields; unknown markets and duplicate slots give what they give.
  auto r = call("StudioPublish", Json::array({Json::parse(
                                      R"([{"line":1,"mk":"ZZ","syms":null},{"line":2,"mk":"CR","syms":["BTC"]},)"
                                      R"({"line":2,"mk":"CR","syms":["ETH"],"parts":null,"names":null},{}, null])")}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(svc.studioStore->lines().size(), 5u);
  auto layout = svc.Layout();
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].Keys, std::vector<std::string>{"c:BTC"});
  EXPECT_EQ(layout[1].Keys, std::vector<std::string>{"c:ETH"});

  // Thousands of symbols on one line.
  StudioLine big = crypto(1, {});
  for (int i = 0; i < 5000; ++i) big.Syms.push_back("C" + std::to_string(i) + "@Binance/USDT");
  svc.StudioPublish({big});
  EXPECT_EQ(svc.Layout()[0].Keys.size(), 5000u);
  EXPECT_EQ(rec.watchedEx.back().size(), 5000u);
}

TEST(DeckFileName, IsMadeOfSafeCharacters) {
  struct {
    const char *name, *file;
  } cases[] = {
      {"My deck: BTC/ETH!", "My-deck-BTC-ETH.deck"},
      {"한국 주식", "deck.deck"},
      {"!!!", "deck.deck"},
      {"", "deck.deck"},
      {"--a__b--", "a__b.deck"},
      {"../../etc/passwd", "etc-passwd.deck"},
      {"Top 10 — USD", "Top-10-USD.deck"},
      {"a\\b", "a-b.deck"},
  };
  for (const auto& c : cases) EXPECT_EQ(deckFileName(c.name), c.file) << c.name;
}

TEST(DeckFileName, ExtensionOfTheChosenPath) {
  struct {
    const char *chosen, *saved;
  } cases[] = {
      {"/home/u/A.DECK", "/home/u/A.DECK"},
      {"/home/u/a.deck", "/home/u/a.deck"},
      {"/home/u/notes.txt", "/home/u/notes.txt.deck"},
      {"/home/u/my.files/deck", "/home/u/my.files/deck.deck"},
      {"C:\\Users\\u\\my.files\\deck", "C:\\Users\\u\\my.files\\deck.deck"},
      {"/home/u/deck.", "/home/u/deck..deck"},
      {"plain", "plain.deck"},
  };
  for (const auto& c : cases) EXPECT_EQ(withDeckExtension(c.chosen), c.saved) << c.chosen;
}

TEST_F(Studio, SaveDeckWritesWhereTheUserChose) {
  const std::string content = "TKW1:abc\n";
  // Cancelled: no path, no error.
  auto cancelled = call("SaveDeck", Json::array({"My deck", content}));
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(*cancelled, "");

  rec.fake.shell->answerSaveDialog(rec.dir.file("notes.txt"));
  auto saved = call("SaveDeck", Json::array({"My deck", content}));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, rec.dir.file("notes.txt.deck"));
  EXPECT_EQ(rec.dir.read("notes.txt.deck"), content);

  // A write that fails is the call's error.
  rec.fake.shell->answerSaveDialog(rec.dir.file("no/such/folder/x.deck"));
  auto failed = call("SaveDeck", Json::array({"x", content}));
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find(rec.dir.file("no/such/folder/x.deck")), std::string::npos) << failed.error();

  // A dialog that fails is the call's error too, not a cancel.
  rec.fake.shell->failSaveDialog("the save dialog could not be shown");
  auto broken = call("SaveDeck", Json::array({"x", content}));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "the save dialog could not be shown");
}

TEST_F(Studio, CopyTextFillsTheClipboard) {
  ASSERT_TRUE(call("CopyText", Json::array({"TKW1:xyz"})).ok());
  EXPECT_EQ(rec.fake.shell->clipboard(), "TKW1:xyz");
}

}  // namespace
}  // namespace tw
