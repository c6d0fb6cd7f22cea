// The index worker: every 60 seconds, all ten indexes from the chart service
// at once, each written through setIndex.
#include "market/index_quotes.h"

#include <cctype>
#include <thread>
#include <vector>

#include "base/log.h"
#include "market/feed.h"
#include "market/tables.h"
#include "platform/json.h"

namespace tw {

std::string chartSegment(std::string_view symbol) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : symbol) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || std::string_view("-_.~$&+:=@").find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

void requestIndex(Feed& fd, const std::shared_ptr<HttpClient>& http, const IndexInfo& row) {
  HttpRequest req;
  req.url = fd.endpoints().yahoo + "/v8/finance/chart/" + chartSegment(row.yahoo) + "?range=1d&interval=1d";
  req.headers = {{"User-Agent", "Mozilla/5.0"}};
  req.timeout = Millis{10000};
  req.maxBody = kIndexAnswerCap;
  auto resp = http->send(req);
  if (!resp) {
    logf("[index] {}: {}", row.id, resp.error());
    return;
  }
  // The status is not looked at; an answer that is not the chart form is ignored.
  Json doc = parseJson(resp->body);
  if (!doc.is_object()) return;
  auto chart = doc.find("chart");
  if (chart == doc.end() || !chart->is_object()) return;
  auto result = chart->find("result");
  if (result == chart->end() || !result->is_array() || result->empty() || !(*result)[0].is_object()) return;
  const Json& first = (*result)[0];
  auto meta = first.find("meta");
  static const Json empty = Json::object();
  const Json& m = (meta != first.end() && meta->is_object()) ? *meta : empty;
  auto num = [&](const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_number() ? it->get<double>() : 0.0;  // a missing number counts as 0
  };
  fd.setIndex(row.id, kIndexSource, num("regularMarketPrice"), num("chartPreviousClose"), num("regularMarketDayHigh"),
              num("regularMarketDayLow"), num("regularMarketVolume"));
}

}  // namespace

void Feed::indexLoop(std::stop_token stop) {
  std::shared_ptr<HttpClient> http = net_.http;  // one client for every request
  if (!http) return;
  while (!stop.stop_requested()) {
    {
      std::vector<std::jthread> requests;
      for (const auto& row : indexTable())
        requests.emplace_back([this, &http, &row] { runGuarded([&] { requestIndex(*this, http, row); }); });
    }
    if (!clock_->sleepFor(Millis{60000}, stop)) return;
  }
}

}  // namespace tw
