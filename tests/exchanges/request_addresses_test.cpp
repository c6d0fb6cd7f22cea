// What goes into a request address: outside text is percent-encoded, symbols
// the exchange does not list never get there, and requests naming many
// markets are split so that no address is longer than 4,000 characters.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

#include "loopback.h"
#include "market/exchanges/adapter.h"

namespace tw::test {
namespace {

TEST(RequestAddress, UrlEncodeLeavesOnlyUnreservedBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"KRW-BTC_x.y~z", "KRW-BTC_x.y~z"},
      {"BTC ETH", "BTC%20ETH"},
      {"A#B", "A%23B"},
      {"../x", "..%2Fx"},
      {"a&b=c?d", "a%26b%3Dc%3Fd"},
      {"50%+", "50%25%2B"},
      {"\xEB\xB9\x84", "%EB%B9%84"},  // a non-ASCII letter, byte by byte
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ex::urlEncode(c.in), c.out) << c.in;
}

TEST(RequestAddress, ListPathsKeepEveryAddressWithinTheLimit) {
  const std::string base = "https://api.example.invalid";
  ex::Fetcher f(nullptr, base, std::chrono::milliseconds(1000), std::chrono::milliseconds(0));
  std::vector<std::string> items;
  for (int i = 0; i < 1000; ++i) items.push_back(fmt::format("KRW-COIN{}", i));
  items.insert(items.begin() + 500, std::string(5000, 'X'));  // fits no address: left out
  auto paths = f.listPaths("/v1/ticker?markets=", items, ",");
  ASSERT_GT(paths.size(), 1u);
  std::string joined;
  for (const auto& p : paths) {
    EXPECT_LE(base.size() + p.size(), ex::kMaxAddressLength);
    ASSERT_EQ(p.rfind("/v1/ticker?markets=", 0), 0u);
    joined += (joined.empty() ? "" : ",") + p.substr(19);
  }
  items.erase(items.begin() + 500);
  std::string want;
  for (const auto& i : items) want += (want.empty() ? "" : ",") + i;
  EXPECT_EQ(joined, want);  // every item once, in order
  // The lists are full: each but the last would overflow with the next item.
  for (size_t i = 0; i + 1 < paths.size(); ++i) {
    std::string next = paths[i + 1].substr(19, paths[i + 1].find(',') - 19);
    EXPECT_GT(base.size() + paths[i].size() + 1 + next.size(), ex::kMaxAddressLength);
  }
  EXPECT_TRUE(f.listPaths("/v1/ticker?markets=", {}, ",").empty());
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> splitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// The decoded value of one query parameter of a request target.
std::string queryValue(const std::string& target, const std::string& name) {
  auto q = target.find('?');
  if (q == std::string::npos) return {};
  for (const auto& part : splitAt(target.substr(q + 1), '&'))
    if (part.rfind(name + "=", 0) == 0) return percentDecode(part.substr(name.size() + 1));
  return {};
}

// An exchange whose ticker request names its markets in the address, with n
// markets of its own form, answering for exactly the markets a request names.
struct ListCase {
  std::string id;
  int n;
  std::string marketsPath;
  std::function<std::string(int n)> markets;
  std::string tickersPath;
  std::string param;
  std::function<std::vector<std::string>(const std::string& value)> named;  // market ids in the value
  std::function<std::string(const std::vector<std::string>& ids)> answer;
  std::function<std::string(int i)> idOf;
  std::function<std::string(int i)> symbolOf;
  bool all;  // the every-ticker request names the markets (else only a list request does)
};

std::string joinN(int n, const std::function<std::string(int)>& item) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + item(i);
  return out;
}
std::string joinIds(const std::vector<std::string>& ids, const std::function<std::string(const std::string&)>& item) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + item(id);
  return out;
}
auto commaList = [](const std::string& v) { return splitAt(v, ','); };

ListCase upbitLike(const std::string& id) {
  ListCase c;
  c.id = id;
  c.n = 1500;
  c.marketsPath = "/v1/market/all";
  c.markets = [](int n) {
    return "[" + joinN(n, [](int i) { return fmt::format(R"({{"market":"KRW-C{0}","korean_name":"코인{0}","english_name":"Coin {0}"}})", i); }) + "]";
  };
  c.tickersPath = "/v1/ticker";
  c.param = "markets";
  c.named = commaList;
  c.answer = [](const std::vector<std::string>& ids) {
    return "[" + joinIds(ids, [](const std::string& m) {
      return fmt::format(R"({{"market":"{}","trade_date":"20231114","trade_time":"222000","trade_timestamp":1700000000000,"opening_price":1,"high_price":2,"low_price":1,"trade_price":1.5,"prev_closing_price":1,"change":"RISE","change_price":0.5,"change_rate":0.5,"signed_change_price":0.5,"signed_change_rate":0.5,"trade_volume":1,"acc_trade_price":15,"acc_trade_price_24h":15,"acc_trade_volume":10,"acc_trade_volume_24h":10,"timestamp":1700000000000}})", m);
    }) + "]";
  };
  c.idOf = [](int i) { return fmt::format("KRW-C{}", i); };
  c.symbolOf = [](int i) { return fmt::format("C{}/KRW", i); };
  c.all = true;
  return c;
}

ListCase mercado() {
  ListCase c;
  c.id = "mercado";
  c.n = 1200;
  c.marketsPath = "/api/v4/symbols";
  c.markets = [](int n) {
    auto col = [&](const std::function<std::string(int)>& f) { return "[" + joinN(n, f) + "]"; };
    return R"({"symbol":)" + col([](int i) { return fmt::format(R"("C{}-BRL")", i); }) +
           R"(,"currency":)" + col([](int) { return std::string(R"("BRL")"); }) +
           R"(,"base-currency":)" + col([](int i) { return fmt::format(R"("C{}")", i); }) +
           R"(,"exchange-traded":)" + col([](int) { return std::string("true"); }) + "}";
  };
  c.tickersPath = "/api/v4/tickers";
  c.param = "symbols";
  c.named = commaList;
  c.answer = [](const std::vector<std::string>& ids) {
    return "[" + joinIds(ids, [](const std::string& m) {
      return fmt::format(R"({{"pair":"{}","high":"2.0","low":"1.0","vol":"10.0","last":"1.5","buy":"1.4","sell":"1.6","open":"1.0","date":1700000000}})", m);
    }) + "]";
  };
  c.idOf = [](int i) { return fmt::format("C{}-BRL", i); };
  c.symbolOf = [](int i) { return fmt::format("C{}/BRL", i); };
  c.all = true;
  return c;
}

ListCase kraken() {
  ListCase c;
  c.id = "kraken";
  c.n = 600;
  c.marketsPath = "/0/public/AssetPairs";
  c.markets = [](int n) {
    return R"({"error":[],"result":{)" + joinN(n, [](int i) {
      return fmt::format(R"("XC{0}ZUSD":{{"altname":"C{0}USD","wsname":"C{0}/USD","aclass_base":"currency","base":"XC{0}","aclass_quote":"currency","quote":"ZUSD","lot":"unit","status":"online"}})", i);
    }) + "}}";
  };
  c.tickersPath = "/0/public/Ticker";
  c.param = "pair";
  c.named = commaList;
  c.answer = [](const std::vector<std::string>& ids) {
    return R"({"error":[],"result":{)" + joinIds(ids, [](const std::string& m) {
      return fmt::format(R"("{}":{{"a":["1.6","1","1"],"b":["1.4","1","1"],"c":["1.5","1"],"v":["5","10"],"p":["1.2","1.2"],"t":[1,2],"l":["1","1"],"h":["2","2"],"o":"1"}})", m);
    }) + "}}";
  };
  c.idOf = [](int i) { return fmt::format("XC{}ZUSD", i); };
  c.symbolOf = [](int i) { return fmt::format("C{}/USD", i); };
  c.all = false;
  return c;
}

ListCase bitfinex() {
  ListCase c;
  c.id = "bitfinex";
  c.n = 600;
  c.marketsPath = "/v2/conf/pub:list:pair:exchange";
  c.markets = [](int n) { return "[[" + joinN(n, [](int i) { return fmt::format(R"("C{}:USD")", i); }) + "]]"; };
  c.tickersPath = "/v2/tickers";
  c.param = "symbols";
  c.named = commaList;
  c.answer = [](const std::vector<std::string>& ids) {
    return "[" + joinIds(ids, [](const std::string& m) { return fmt::format(R"(["{}",1.4,1,1.6,1,0.5,0.5,1.5,10,2,1])", m); }) + "]";
  };
  c.idOf = [](int i) { return fmt::format("tC{}:USD", i); };
  c.symbolOf = [](int i) { return fmt::format("C{}/USD", i); };
  c.all = false;
  return c;
}

// Binance's list is a JSON array in one parameter: ["A","B"].
ListCase binance() {
  ListCase c;
  c.id = "binance";
  c.n = 100;  // the most a list request names
  auto base = [](int i) { return fmt::format("C{:03}LONGNAMEDTOKENFORTHELISTTEST", i); };
  c.marketsPath = "/api/v3/exchangeInfo";
  c.markets = [base](int n) {
    return R"({"timezone":"UTC","serverTime":1700000000000,"rateLimits":[],"exchangeFilters":[],"symbols":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}USDT","status":"TRADING","baseAsset":"{0}","baseAssetPrecision":8,"quoteAsset":"USDT","quotePrecision":8,"quoteAssetPrecision":8,"orderTypes":["LIMIT"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,"filters":[],"permissions":[],"permissionSets":[["SPOT"]]}})", base(i));
    }) + "]}";
  };
  c.tickersPath = "/api/v3/ticker/24hr";
  c.param = "symbols";
  c.named = [](const std::string& v) {
    std::vector<std::string> out;
    if (v.size() < 2 || v.front() != '[' || v.back() != ']') return out;
    for (auto s : splitAt(v.substr(1, v.size() - 2), ','))
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"') out.push_back(s.substr(1, s.size() - 2));
    return out;
  };
  c.answer = [](const std::vector<std::string>& ids) {
    return "[" + joinIds(ids, [](const std::string& m) {
      return fmt::format(R"({{"symbol":"{}","priceChange":"0.5","priceChangePercent":"50","weightedAvgPrice":"1.2","prevClosePrice":"1","lastPrice":"1.5","lastQty":"1","bidPrice":"1.4","bidQty":"1","askPrice":"1.6","askQty":"1","openPrice":"1","highPrice":"2","lowPrice":"1","volume":"10","quoteVolume":"15","openTime":1,"closeTime":2,"firstId":1,"lastId":2,"count":2}})", m);
    }) + "]";
  };
  c.idOf = [base](int i) { return base(i) + "USDT"; };
  c.symbolOf = [base](int i) { return base(i) + "/USDT"; };
  c.all = false;
  return c;
}

class ListRequestTest : public ::testing::TestWithParam<ListCase> {
 protected:
  void SetUp() override {
    const auto& c = GetParam();
    server.on(c.marketsPath, c.markets(c.n));
    server.on(c.tickersPath, [this, c](const std::string& target) {
      auto ids = c.named(queryValue(target, c.param));
      {
        std::lock_guard lock(mu);
        for (const auto& id : ids) asked.push_back(id);
      }
      return Answer{200, c.answer(ids)};
    });
    client = clientFor(c.id, server.base());
    ASSERT_TRUE(client->loadMarkets());
  }

  // Every ticker request: the whole address within the limit; every market named once.
  void expectSplitRequests(size_t requestsBefore) {
    const auto& c = GetParam();
    auto targets = server.targets();
    int requests = 0;
    for (size_t i = requestsBefore; i < targets.size(); ++i) {
      EXPECT_LE(server.base().size() + targets[i].size(), ex::kMaxAddressLength) << c.id;
      ++requests;
    }
    EXPECT_GT(requests, 1) << c.id << ": the list fits one address; make the case larger";
    std::lock_guard lock(mu);
    std::multiset<std::string> named(asked.begin(), asked.end());
    EXPECT_EQ(named.size(), static_cast<size_t>(c.n));
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(named.count(c.idOf(i)), 1u) << c.idOf(i);
    asked.clear();
  }

  ExchangeServer server;
  std::unique_ptr<ex::ExchangeClient> client;
  std::mutex mu;
  std::vector<std::string> asked;
};

TEST_P(ListRequestTest, ManyMarketsAreAskedForInRequestsOfBoundedAddress) {
  const auto& c = GetParam();
  std::vector<std::string> symbols;
  for (int i = 0; i < c.n; ++i) symbols.push_back(c.symbolOf(i));
  auto before = server.targets().size();
  auto some = client->fetchTickers(symbols);
  ASSERT_TRUE(some) << some.error();
  EXPECT_EQ(some->size(), static_cast<size_t>(c.n));
  for (const auto& s : symbols) {
    ASSERT_TRUE(some->count(s)) << s;
    EXPECT_NEAR(some->at(s).last.value_or(0), 1.5, 1e-9) << s;
  }
  expectSplitRequests(before);

  if (!c.all) return;
  before = server.targets().size();
  auto all = client->fetchAllTickers();
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->size(), static_cast<size_t>(c.n));
  expectSplitRequests(before);
}

TEST_P(ListRequestTest, AFailingPartFailsTheWholeRequest) {
  const auto& c = GetParam();
  std::atomic<int> seen{0};
  server.on(c.tickersPath, [&, c](const std::string& target) {
    if (++seen == 2) return Answer{503, R"({"message":"Service Unavailable"})"};
    return Answer{200, c.answer(c.named(queryValue(target, c.param)))};
  });
  std::vector<std::string> symbols;
  for (int i = 0; i < c.n; ++i) symbols.push_back(c.symbolOf(i));
  auto some = client->fetchTickers(symbols);
  ASSERT_FALSE(some);
  EXPECT_EQ(some.error().rfind("ExchangeNotAvailable", 0), 0u) << some.error();
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ListRequestTest,
                         ::testing::Values(upbitLike("upbit"), upbitLike("bithumb"), mercado(), kraken(), bitfinex(), binance()),
                         [](const auto& info) { return info.param.id; });

// Deck symbols are looked up among the exchange's own markets: text that is
// no listed market never reaches an address, and the listed ones are still served.
TEST(RequestAddress, UnlistedSymbolsNeverReachAnAddress) {
  const std::vector<std::string> hostile = {"BTC ETH", "A#B", "../x", std::string(300, 'Q'), "\xEB\xB9\x84\xED\x8A\xB8", "A&B=C"};
  const std::vector<std::string> fragments = {"BTC ETH", "BTC%20ETH", "A#B", "A%23B", "../x", "..%2Fx", std::string(40, 'Q'),
                                              "\xEB\xB9\x84", "%EB%B9%84", "A&B", "A%26B"};
  for (const auto& c : exchangeCases()) {
    ExchangeServer server;
    serve(server, c.routes);
    auto client = clientFor(c.id, server.base());
    ASSERT_TRUE(client->loadMarkets()) << c.id;
    std::string quote = c.symbol.substr(c.symbol.find('/') + 1);
    std::vector<std::string> asked;
    for (const auto& h : hostile) {
      asked.push_back(h + "/" + quote);
      asked.push_back(c.symbol.substr(0, c.symbol.find('/')) + "/" + h);
    }
    asked.push_back(c.symbol);
    auto some = client->fetchTickers(asked);
    if (c.listServed) {
      ASSERT_TRUE(some) << c.id << ": " << some.error();
      EXPECT_EQ(some->size(), 1u) << c.id;
      EXPECT_TRUE(some->count(c.symbol)) << c.id;
    }
    for (const auto& s : asked) {
      if (s == c.symbol) continue;
      auto one = client->fetchTicker(s);
      ASSERT_FALSE(one) << c.id << " " << s;
      EXPECT_EQ(one.error().rfind("BadSymbol", 0), 0u) << one.error();
    }
    for (const auto& target : server.targets())
      for (const auto& f : fragments) EXPECT_EQ(target.find(f), std::string::npos) << c.id << ": " << target;
  }
}

// A market id the exchange lists with characters that mean something in an
// address is sent encoded, and its answer still finds the market.
TEST(RequestAddress, ListedIdsAreEncodedInTheAddress) {
  ExchangeServer server;
  std::vector<std::string> queries;
  server.on("/v1/market/all", R"J([{"market":"KRW-BTC","korean_name":"비트코인","english_name":"Bitcoin"},{"market":"KRW-A&B","korean_name":"에이비","english_name":"A and B"}])J");
  server.on("/v1/ticker", [&](const std::string& target) {
    queries.push_back(target.substr(target.find('?') + 1));
    std::string body = "[";
    for (const auto& m : splitAt(queryValue(target, "markets"), ','))
      body += (body.size() > 1 ? "," : "") + fmt::format(R"({{"market":"{}","trade_price":7,"opening_price":5,"high_price":8,"low_price":4,"acc_trade_volume_24h":1,"acc_trade_price_24h":7,"signed_change_rate":0.4}})", m);
    return Answer{200, body + "]"};
  });
  auto client = clientFor("upbit", server.base());
  auto got = client->fetchTickers({"A&B/KRW", "BTC/KRW"});
  ASSERT_TRUE(got) << got.error();
  ASSERT_TRUE(got->count("A&B/KRW"));
  EXPECT_NEAR(got->at("A&B/KRW").last.value_or(0), 7, 1e-9);
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0], "markets=KRW-A%26B,KRW-BTC");
}

}  // namespace
}  // namespace tw::test
