// The exchange price poller: which "x:" quotes are wanted, one poll per
// exchange every 4 seconds, and the error status the studio shows.
#include "market/exchange_poll.h"

#include <algorithm>
#include <thread>

#include "base/log.h"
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

}  // namespace

std::shared_ptr<ExchangePolling> newExchangePolling() { return std::make_shared<ExchangePolling>(); }

// ---- ExchangePolling ----

void ExchangePolling::setErrorReporter(ErrorReporter report) {
  std::lock_guard lock(mu_);
  report_ = std::move(report);
}

void ExchangePolling::reportError(const std::string& subject, const std::string& text) const {
  ErrorReporter report;
  {
    std::lock_guard lock(mu_);
    report = report_;
  }
  if (report) report(subject, text);
}

void ExchangePolling::setClientMaker(ClientMaker make) {
  std::lock_guard lock(mu_);
  make_ = std::move(make);
}

ExchangePolling::ClientMaker ExchangePolling::clientMaker() const {
  std::lock_guard lock(mu_);
  return make_;
}

std::shared_ptr<ex::ExchangeClient> ExchangePolling::client(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto it = clients_.find(id);
  return it == clients_.end() ? nullptr : it->second;
}

std::shared_ptr<ex::ExchangeClient> ExchangePolling::keepClient(const std::string& id,
                                                                std::shared_ptr<ex::ExchangeClient> client) {
  std::lock_guard lock(mu_);
  return clients_.emplace(id, std::move(client)).first->second;
}

std::shared_ptr<const ExWant> ExchangePolling::want() const {
  std::lock_guard lock(mu_);
  return want_;
}

void ExchangePolling::setWant(std::shared_ptr<const ExWant> want) {
  std::lock_guard lock(mu_);
  want_ = std::move(want);
}

std::vector<std::string> ExchangePolling::claimLoops() {
  std::vector<std::string> out;
  std::lock_guard lock(mu_);
  for (const auto& [id, symbols] : *want_)
    if (!symbols.empty() && looping_.insert(id).second) out.push_back(id);
  return out;
}

bool ExchangePolling::stillWanted(const std::string& id, std::set<std::string>& symbols) {
  std::lock_guard lock(mu_);
  auto it = want_->find(id);
  if (it == want_->end() || it->second.empty()) {
    looping_.erase(id);
    return false;
  }
  symbols = it->second;
  return true;
}

void ExchangePolling::loopEnded(const std::string& id) {
  std::lock_guard lock(mu_);
  looping_.erase(id);
}

std::map<std::string, std::string> ExchangePolling::status() const {
  std::lock_guard lock(mu_);
  return status_;
}

void ExchangePolling::setStatus(const std::string& id, const std::string& text) {
  std::lock_guard lock(mu_);
  status_[id] = text;
}

std::set<std::string> ExchangePolling::wishes() const {
  std::lock_guard lock(marketMu_);
  return wishes_;
}

void ExchangePolling::setWishes(std::set<std::string> wishes) {
  std::lock_guard lock(marketMu_);
  wishes_ = std::move(wishes);
}

void ExchangePolling::setRows(const std::string& market, std::vector<MarketRow> rows) {
  std::lock_guard lock(marketMu_);
  rows_[market] = std::move(rows);
}

std::vector<MarketRow> ExchangePolling::wishedRows() const {
  std::vector<MarketRow> out;
  std::lock_guard lock(marketMu_);
  for (const auto& [market, rows] : rows_)
    if (wishes_.count(market)) out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

bool ExchangePolling::wishWithoutRows() const {
  std::lock_guard lock(marketMu_);
  for (const auto& wish : wishes_)
    if (!rows_.count(wish)) return true;
  return false;
}

// ---- polling ----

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
  fd.exchanges().setStatus(id, text);
}

Result<std::shared_ptr<ex::ExchangeClient>> exClient(Feed& fd, const std::string& id) {
  ExchangePolling& polling = fd.exchanges();
  if (auto kept = polling.client(id)) return kept;
  auto make = polling.clientMaker();
  std::shared_ptr<ex::ExchangeClient> client = make ? make(id) : newExchange(id, fd.net().session(), fd.endpoints());
  if (!client) return fail("no client for " + id);
  auto loaded = client->loadMarkets();
  if (!loaded) {
    if (!ex::isFault(loaded.error())) exError(fd, id, loaded.error());
    return fail(loaded.error());
  }
  return polling.keepClient(id, client);  // another loop may have stored its client first; both work
}

void pollEx(Feed& fd, const std::string& id, const std::set<std::string>& wanted) {
  auto fault = [&](const std::string& value) {
    logf("[{}] {}", id, value);
    fd.exchanges().reportError("exchange prices", value);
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
    int64_t now = unixMillis(fd.clock().now());
    std::string name = exchangeName(id);
    std::vector<std::pair<std::string, Quote>> fresh;
    for (const auto& [symbol, t] : *got) {
      auto slash = symbol.find('/');
      if (slash == std::string::npos || !wanted.count(symbol)) continue;
      std::string base = symbol.substr(0, slash), quote = symbol.substr(slash + 1);
      Quote q;
      q.Kind = "crypto";
      q.Sym = base;
      q.Ex = name;
      q.Ccy = quote;
      q.Name = coinName(base);
      double last = t.last.value_or(0), open = t.open.value_or(0), pct = t.percentage.value_or(0);
      q.Price = last;
      q.Open = open;
      q.High = t.high.value_or(0);
      q.Low = t.low.value_or(0);
      q.Vol = t.baseVolume.value_or(0);
      q.Chg = pct;
      q.Ts = now;
      if (pct == 0 && open > 0 && last > 0) q.Chg = (last - open) / open * 100;
      fresh.emplace_back(exchangeKey(id, quote, base), std::move(q));
    }
    fd.setExchangeQuotes(fresh);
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
  ex_->setWant(std::move(want));
  if (exLoopsOn_) startExchangeLoops();
}

void Feed::setExchangeQuotes(const std::vector<std::pair<std::string, Quote>>& quotes) {
  std::lock_guard lock(mu_);
  for (const auto& [key, q] : quotes) {
    ExKey k = splitExKey(key);
    if (!takesPrice(k.ok ? std::string_view(k.id) : std::string_view("exchange"), key, q.Price, q.Chg,
                    {q.Open, q.High, q.Low, q.Vol}))
      continue;
    auto [it, added] = xq_.try_emplace(key, q);
    if (!added) {
      Quote& stored = it->second;
      stored.Price = q.Price;
      stored.Open = q.Open;
      stored.High = q.High;
      stored.Low = q.Low;
      stored.Vol = q.Vol;
      stored.Chg = q.Chg;
      stored.Ts = q.Ts;
    }
    dirty_.insert(key);
  }
}

void Feed::startExchangeLoops() {
  exLoopsOn_ = true;
  for (const std::string& id : ex_->claimLoops())
    tasks_.spawn([this, id](std::stop_token stop) { exchangeLoop(id, stop); });
}

void Feed::exchangeLoop(const std::string& id, std::stop_token stop) {
  // A slow or dead exchange keeps only its own loop waiting; the client
  // (and with it the HTTP connection) is the same from poll to poll.
  std::set<std::string> symbols;
  for (;;) {
    if (stop.stop_requested()) return ex_->loopEnded(id);
    if (!ex_->stillWanted(id, symbols)) return;  // no longer counted
    pollEx(*this, id, symbols);
    if (!clock_->sleepFor(Millis{4000}, stop)) return ex_->loopEnded(id);
  }
}

std::map<std::string, std::string> ExchangeStatus(Feed& fd) {
  std::map<std::string, std::string> out;
  for (const auto& [id, text] : fd.exchanges().status())
    if (!text.empty()) out[exchangeName(id)] = text;
  return out;
}

Result<void> RequestExchange(Feed& fd, const std::string& name) {
  std::string base = fd.endpoints().api;
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpRequest req;
  req.method = "POST";
  req.url = base + "/api/exchange";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = Json{{"name", name}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  req.timeout = Millis{10000};
  req.maxBody = kServiceAnswerCap;
  if (!fd.net().http) return fail("no network");
  auto resp = fd.net().http->send(req);
  if (!resp) return fail(resp.error());
  return {};  // any answer, whatever its status, counts
}

}  // namespace tw
