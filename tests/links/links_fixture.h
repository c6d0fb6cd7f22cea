#pragma once
// The links over the fake shell and desktop: settings and quotes the test
// sets, and a card whose closing is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "links/links.h"
#include "support/fake_platform.h"

namespace tw::test {

struct LinksFixture : ::testing::Test {
  FakePlatform fake;
  std::mutex m;
  LinkSettings settings;
  std::map<std::string, Quote> quotes;  // by symbol; others have no kind
  std::atomic<int> cardClosed{0};

  LinkDeps deps() {
    return LinkDeps{
        *fake.shell,
        *fake.os,
        [this] {
          std::lock_guard lock(m);
          return settings;
        },
        [this](const std::string& sym) {
          std::lock_guard lock(m);
          auto it = quotes.find(sym);
          if (it != quotes.end()) return it->second;
          Quote q;
          q.Sym = sym;
          return q;
        },
        [this] { ++cardClosed; },
    };
  }
  void addQuote(const std::string& kind, const std::string& sym, const std::string& ex = "") {
    Quote q;
    q.Kind = kind;
    q.Sym = sym;
    q.Ex = ex;
    std::lock_guard lock(m);
    quotes[sym] = q;
  }
  std::vector<std::string> sentTexts() {
    std::vector<std::string> out;
    for (auto& e : fake.shell->eventsNamed("htssent")) out.push_back(e.data.get<std::string>());
    return out;
  }
};

}  // namespace tw::test
