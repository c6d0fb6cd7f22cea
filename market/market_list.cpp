// The Coinbase USD market list: every coin Coinbase trades against the
// dollar with its price, 24-hour change and traded value, refreshed each
// minute from the public statistics.
#include <algorithm>
#include <cctype>

#include "market/exchange_poll.h"
#include "market/feed.h"
#include "market/ticker_scan.h"
#include "platform/json.h"

namespace tw {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The member named key, matched exactly first and then regardless of case.
const nlohmann::json* member(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(key); it != obj.end()) return &*it;
  for (auto& [k, v] : obj.items())
    if (sameLetters(k, key)) return &v;
  return nullptr;
}

// A decimal number written as text; 0 for anything else.
double decimalAt(const nlohmann::json& obj, std::string_view key) {
  auto* v = member(obj, key);
  if (!v || !v->is_string()) return 0;
  return parseDecimal(v->get_ref<const std::string&>()).value_or(0.0);
}

}  // namespace

std::map<std::string, std::string> Feed::coinbaseNames() {
  std::map<std::string, std::string> out;
  auto resp = net_.http->get(endpoints_.coinbaseRest + "/currencies", limits_.statsTimeout, {}, kMarketListAnswerCap);
  if (!resp) return out;
  auto doc = parseJson<nlohmann::json>(resp->body);
  if (!doc.is_array()) return out;
  for (auto& cur : doc) {
    auto* id = member(cur, "id");
    auto* name = member(cur, "name");
    if (!id || !id->is_string() || !name || !name->is_string()) continue;
    out[id->get<std::string>()] = name->get<std::string>();
  }
  return out;
}

void Feed::marketLoop(std::stop_token stop) {
  std::map<std::string, std::string> coinNamesNow;
  while (!stop.stop_requested()) {
    if (coinNamesNow.empty()) coinNamesNow = coinbaseNames();
    auto resp = net_.http->get(endpoints_.coinbaseRest + "/products/stats", limits_.statsTimeout, {}, kMarketListAnswerCap);
    // Why the list did not come, kept as Coinbase's status for the studio
    // ("" once it comes again).
    std::string trouble;
    if (!resp)
      trouble = resp.error();
    else if (resp->status != 200)
      trouble = "HTTP " + std::to_string(resp->status);
    if (resp && trouble.empty()) {
      auto doc = parseJson<nlohmann::json>(resp->body);
      if (!doc.is_object() || doc.empty()) trouble = "the market list could not be read";
      if (doc.is_object() && !doc.empty()) {
        std::optional<TextSet> has;
        {
          std::lock_guard lock(mu_);
          has = cbHas_;
        }
        std::vector<MarketRow> fresh;
        for (auto& [id, product] : doc.items()) {
          if (id.size() <= 3 || id.compare(id.size() - 4, 4, "-USD") != 0) continue;
          std::string base = id.substr(0, id.size() - 4);
          if (base.empty()) continue;  // "-USD" names no coin
          auto* stats = member(product, "stats_24hour");
          if (!stats) continue;
          double last = decimalAt(*stats, "last");
          double open = decimalAt(*stats, "open");
          double volume = decimalAt(*stats, "volume");
          if (!(last > 0)) continue;
          if (has && !has->count(base)) continue;
          MarketRow row;
          row.S = base;
          auto name = coinNamesNow.find(base);
          row.Nm = name != coinNamesNow.end() ? name->second : base;
          row.Px = last;
          row.Amt = volume * last / 1'000'000;
          row.Chg = open > 0 ? (last - open) / open * 100 : 0;
          if (isStablecoin(base)) row.Cat = "Stablecoins";
          row.Ex = "Coinbase";
          row.Set = "USD";
          fresh.push_back(std::move(row));
        }
        std::sort(fresh.begin(), fresh.end(), [](auto& a, auto& b) { return a.S < b.S; });
        setCoinbaseMarket(std::move(fresh), coinNamesNow);
      }
    }
    exchanges().setStatus("coinbase", errorHead(trouble));
    if (!clock_->sleepFor(std::chrono::seconds{60}, stop)) return;
  }
}

void Feed::setCoinbaseMarket(std::vector<MarketRow> rows, std::map<std::string, std::string> names) {
  {
    std::lock_guard lock(mu_);
    rows_ = std::move(rows);
    names_ = std::move(names);
  }
  marketChanged();
}

}  // namespace tw
