// The page states kept for pages that are let go and load again.
#include <gtest/gtest.h>

#include "app/page_state.h"

namespace tw {
namespace {

// Goes through the bound operations, not the class, so the argument arrays and the results are
// checked too.
TEST(PageState, KeepsEachPagesTextUntilReplacedOrForgotten) {
  Registry r;
  bindPageState(r);
  // A page with nothing kept reads as an empty text and not as an error.
  EXPECT_EQ(r.call("PageState", Json::array({"studio"})).value(), "");
  ASSERT_TRUE(r.call("SetPageState", Json::array({"studio", R"({"mk":"NW"})"})).ok());
  ASSERT_TRUE(r.call("SetPageState", Json::array({"settings", R"({"tab":"3"})"})).ok());
  EXPECT_EQ(r.call("PageState", Json::array({"studio"})).value(), R"({"mk":"NW"})");
  EXPECT_EQ(r.call("PageState", Json::array({"settings"})).value(), R"({"tab":"3"})");
  ASSERT_TRUE(r.call("SetPageState", Json::array({"studio", R"({"mk":"CR"})"})).ok());
  EXPECT_EQ(r.call("PageState", Json::array({"studio"})).value(), R"({"mk":"CR"})");
  // Storing an empty text is how a page is forgotten: afterwards it reads like one never stored.
  ASSERT_TRUE(r.call("SetPageState", Json::array({"studio", ""})).ok());
  EXPECT_EQ(r.call("PageState", Json::array({"studio"})).value(), "");
}

TEST(PageState, RefusesWhatWouldGrowWithoutBound) {
  PageStates states;
  struct Case {
    const char* what;
    std::string page;
    size_t size;
    bool kept;
  };
  const Case cases[] = {
      {"a text at the limit", "studio", PageStates::kMaxText, true},
      {"a text beyond the limit", "studio", PageStates::kMaxText + 1, false},
      {"no page name", "", 10, false},
      {"a name beyond the limit", std::string(PageStates::kMaxName + 1, 'x'), 10, false},
  };
  // The cases share one PageStates and run in order: the refused larger text must come after the
  // accepted one to show that a refusal leaves the old text alone.
  for (const auto& c : cases) EXPECT_EQ(states.put(c.page, std::string(c.size, 'a')), c.kept) << c.what;
  // The text at the limit stayed; the larger one did not replace it.
  EXPECT_EQ(states.get("studio").size(), PageStates::kMaxText);

  // Counting starts at 1 because "studio" already holds one place, so this loop fills exactly the
  // rest up to kMaxPages.
  for (size_t i = 1; i < PageStates::kMaxPages; ++i) EXPECT_TRUE(states.put("p" + std::to_string(i), "x"));
  EXPECT_FALSE(states.put("one-too-many", "x"));
  EXPECT_TRUE(states.put("p1", "replaced")) << "a page kept already may always be written again";
  EXPECT_EQ(states.get("p1"), "replaced");
}

}  // namespace
}  // namespace tw
