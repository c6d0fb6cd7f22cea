// The exchange price poller: which "x:" quotes are wanted, one poll per
// exchange every 4 seconds, and the error status the studio shows.
#include "market/exchange_poll.h"

#include <algorithm>
#include <thread>

#include "app/log.h"
#include "market/exchange_table.h"
#include "market/tables.h"

namespace tw {
namespace {

int64_t unixMillis(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

bool polledExchange(const std::string& id) {
  const auto& table = exchangeTable();
  return std::any_of(table.begin(), table.end(), [&](const Exchange& e) { return e.ID == id; });
}

// The fault's own text, without the library's class name.
std::string faultValue(const std::string& error) {
  constexpr std::string_view prefix = "Fault: ";
  return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

void reportFault(Feed& fd, const std::string& subject, const std::string& text) {
  std::function<void(const std::string&, const std::string&)> report;
  {
    std::lock_guard lock(fd.ex->mu);
    report = fd.ex->reportError;
  }
  if (report) report(subject, text);
}

}  // namespace

std::shared_ptr<ExchangePolling> newExchangePolling() { return std::make_shared<ExchangePolling>(); }

std::unique_ptr<ex::ExchangeClient> newExchange(const std::string& id, const std::shared_ptr<HttpClient>& http,
                                                const Endpoints& endpoints) {
  if (!polledExchange(id) || !http) return nullptr;
  ex::ClientOptions options;
  options.timeout = std::chrono::milliseconds(15000);
  options.http = http;
  // Coinbase's market data lives on the same host as its other public data.
  options.baseUrl = endpoints.exchange(id, id == "coinbase" ? endpoints.coinbaseRest : ex::defaultBaseUrl(id));
  return ex::createExchangeClient(id, std::move(options));
}

std::string errorHead(const std::string& text) {
  if (text.size() <= 160) return text;
  size_t n = 160;
  // Step back over continuation bytes so a character is never cut in two.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

void exError(Feed& fd, const std::string& id, const std::optional<std::string>& error) {
  std::string text;
  if (error) {
    text = errorHead(*error);
    logf("[{}] {}", id, text);
  }
  std::lock_guard lock(fd.ex->mu);
  fd.ex->status[id] = text;
}

Result<std::shared_ptr<ex::ExchangeClient>> exClient(Feed& fd, const std::string& id) {
  std::function<std::unique_ptr<ex::ExchangeClient>(const std::string&)> make;
  {
    std::lock_guard lock(fd.ex->mu);
    if (auto it = fd.ex->clients.find(id); it != fd.ex->clients.end()) return it->second;
    make = fd.ex->makeClient;
  }
  std::shared_ptr<ex::ExchangeClient> client = make ? make(id) : newExchange(id, fd.net.session(), fd.endpoints);
  if (!client) return fail("no client for " + id);
  auto loaded = client->loadMarkets();
  if (!loaded) {
    if (!ex::isFault(loaded.error())) exError(fd, id, loaded.error());
    return fail(loaded.error());
  }
  std::lock_guard lock(fd.ex->mu);
  auto [it, added] = fd.ex->clients.emplace(id, client);
  return it->second;  // another loop may have stored its client first; both work
}

void pollEx(Feed& fd, const std::string& id, const std::set<std::string>& wanted) {
  auto fault = [&](const std::string& value) {
    logf("[{}] {}", id, value);
    reportFault(fd, "exchange prices", value);
  };
  try {
    auto client = exClient(fd, id);
    if (!client) {
      if (ex::isFault(client.error())) fault(faultValue(client.error()));
      return;
    }
    std::vector<std::string> symbols(wanted.begin(), wanted.end());  // a set keeps byte order
    auto got = (*client)->fetchTickers(symbols);
    if (!got) {
      if (ex::isFault(got.error())) return fault(faultValue(got.error()));
      if (got.error().find("NotSupported") == std::string::npos) return exError(fd, id, got.error());
      ex::Tickers single;
      for (const auto& s : symbols) {
        auto t = (*client)->fetchTicker(s);
        if (t)
          single.emplace(s, *t);
        else if (ex::isFault(t.error()))
          return fault(faultValue(t.error()));
      }
      got = std::move(single);
    }
    exError(fd, id, std::nullopt);
    int64_t now = unixMillis(fd.clock->now());
    std::string name = exchangeName(id);
    std::lock_guard lock(fd.mu);
    for (const auto& [symbol, t] : *got) {
      auto slash = symbol.find('/');
      if (slash == std::string::npos || !wanted.count(symbol)) continue;
      std::string base = symbol.substr(0, slash), quote = symbol.substr(slash + 1);
      std::string key = exchangeKey(id, quote, base);
      auto it = fd.xq.find(key);
      if (it == fd.xq.end()) {
        Quote q;
        q.Kind = "crypto";
        q.Sym = base;
        q.Ex = name;
        q.Ccy = quote;
        q.Name = coinName(base);
        it = fd.xq.emplace(key, std::move(q)).first;
      }
      Quote& q = it->second;
      double last = t.last.value_or(0), open = t.open.value_or(0), pct = t.percentage.value_or(0);
      q.Price = last;
      q.Open = open;
      q.High = t.high.value_or(0);
      q.Low = t.low.value_or(0);
      q.Vol = t.baseVolume.value_or(0);
      q.Chg = pct;
      q.Ts = now;
      if (pct == 0 && open > 0 && last > 0) q.Chg = (last - open) / open * 100;
      fd.dirty.insert(key);
    }
  } catch (const std::exception& e) {
    fault(e.what());
  } catch (...) {
    fault("unknown exception");
  }
}

void Feed::watchEx(const std::vector<std::string>& keys) {
  auto want = std::make_shared<ExWant>();
  for (const auto& key : keys) {
    ExKey k = splitExKey(key);
    if (!k.ok || !polledExchange(k.id)) continue;
    (*want)[k.id].insert(k.base + "/" + k.quote);
  }
  std::lock_guard lock(ex->mu);
  ex->want = std::move(want);
}

void Feed::exLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::shared_ptr<const ExWant> want;
    {
      std::lock_guard lock(ex->mu);
      want = ex->want;
    }
    {
      // One task per exchange; the pass ends when the slowest has finished.
      std::vector<std::jthread> polls;
      for (const auto& [id, symbols] : *want)
        polls.emplace_back([this, id = id, &symbols = symbols] { pollEx(*this, id, symbols); });
    }
    if (!clock->sleepFor(Millis{4000}, stop)) return;
  }
}

std::map<std::string, std::string> ExchangeStatus(Feed& fd) {
  std::map<std::string, std::string> out;
  std::lock_guard lock(fd.ex->mu);
  for (const auto& [id, text] : fd.ex->status)
    if (!text.empty()) out[exchangeName(id)] = text;
  return out;
}

Result<void> RequestExchange(Feed& fd, const std::string& name) {
  std::string base = fd.endpoints.api;
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpRequest req;
  req.method = "POST";
  req.url = base + "/api/exchange";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = Json{{"name", name}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  req.timeout = Millis{10000};
  req.maxBody = kServiceAnswerCap;
  if (!fd.net.http) return fail("no network");
  auto resp = fd.net.http->send(req);
  if (!resp) return fail(resp.error());
  return {};  // any answer, whatever its status, counts
}

}  // namespace tw
