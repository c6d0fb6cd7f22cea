// The shared parts of the adapters: errors, markets, codes and the fetcher.
#include <algorithm>
#include <cstring>
#include <cctype>
#include <thread>

#include "market/exchanges/adapter.h"

namespace tw::ex {

Error netError(const std::string& text) { return fail("NetworkError: " + text); }
Error exchangeError(const std::string& text) { return fail("ExchangeError: " + text); }
Error badResponse(const std::string& text) { return fail("BadResponse: " + text); }
Error badSymbol(const std::string& symbol) { return fail("BadSymbol: the exchange lists no market " + symbol); }
Error notSupported(const std::string& what) { return fail("NotSupported: " + what); }

namespace {

// Codes that mean the same currency everywhere.
const std::unordered_map<std::string, std::string>& commonAliases() {
  static const std::unordered_map<std::string, std::string> table = {
      {"XBT", "BTC"}, {"BCC", "BCH"}, {"BCHABC", "BCH"}, {"BCHSV", "BSV"},
  };
  return table;
}

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

// Printable, one line, at most 200 bytes: safe to put into a log line.
std::string tidy(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 200)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  return out;
}

// The exchange's own message in an error answer, when it has one.
std::string messageOf(const JVal& root) {
  if (root.isArray()) {  // ["error", 10020, "symbol: invalid"] or ["EQuery:Unknown asset pair"]
    std::string out;
    root.each([&](JVal v) {
      if (v.isString() && !v.is("error")) out += (out.empty() ? "" : " ") + v.str();
    });
    return out;
  }
  for (const char* key : {"msg", "message", "retMsg", "err-msg", "error_message", "reason", "errorMessage", "error"}) {
    JVal v = root[key];
    if (v.isString() && !v.str().empty()) return v.str();
    if (v.isObject()) {
      std::string inner = messageOf(v);
      if (!inner.empty()) return inner;
    }
    if (v.isArray() && v.size() > 0) return messageOf(v);
  }
  return {};
}

}  // namespace

Markets::Markets(std::vector<Market> list) {
  // One market per unified symbol: the first the exchange lists wins, and the
  // answers of any other id for the same symbol are ignored.
  for (auto& m : list) {
    if (symbols_.count(m.symbol)) continue;
    size_t i = list_.size();
    symbols_.emplace(m.symbol, i);
    ids_.emplace(m.id, i);
    if (!m.alt.empty()) alts_.emplace(m.alt, i);
    list_.push_back(std::move(m));
  }
}

const Market* Markets::byId(std::string_view id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : &list_[it->second];
}
const Market* Markets::byAlt(std::string_view alt) const {
  auto it = alts_.find(alt);
  return it == alts_.end() ? nullptr : &list_[it->second];
}
const Market* Markets::bySymbol(std::string_view symbol) const {
  auto it = symbols_.find(symbol);
  return it == symbols_.end() ? nullptr : &list_[it->second];
}

std::string unifyCode(std::string_view code, const std::unordered_map<std::string, std::string>* aliases) {
  if (code.empty() || code.size() > 32 || !validUtf8(code)) return {};
  std::string up(code);
  for (char& c : up) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x21 || c == '/' || c == ':' || c == 0x7F || c == '"' || c == '\\') return {};
    if (u < 0x80) c = static_cast<char>(std::toupper(u));
  }
  if (aliases) {
    if (auto it = aliases->find(up); it != aliases->end()) return it->second;
  }
  if (auto it = commonAliases().find(up); it != commonAliases().end()) return it->second;
  return up;
}

bool makeMarket(Market& out, std::string id, std::string_view base, std::string_view quote,
                const std::unordered_map<std::string, std::string>* aliases) {
  out.base = unifyCode(base, aliases);
  out.quote = unifyCode(quote, aliases);
  if (out.base.empty() || out.quote.empty() || id.empty()) return false;
  out.id = std::move(id);
  out.symbol = out.base + "/" + out.quote;
  return true;
}

std::string urlEncode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<double> changeFromOpen(const std::optional<double>& open, const std::optional<double>& last) {
  if (!open || !last || *open <= 0) return std::nullopt;
  return (*last - *open) / *open * 100;
}

std::optional<double> times100(const std::optional<double>& fraction) {
  if (!fraction) return std::nullopt;
  return *fraction * 100;
}

std::optional<double> product(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return std::nullopt;
  return *a * *b;
}

Fetcher::Fetcher(std::shared_ptr<HttpClient> http, std::string base, std::chrono::milliseconds timeout,
                 std::chrono::milliseconds minGap)
    : http_(std::move(http)), base_(std::move(base)), timeout_(timeout), gap_(minGap) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

void Fetcher::waitTurn() {
  if (gap_.count() <= 0) return;
  std::chrono::steady_clock::time_point start;
  {
    std::lock_guard lock(turnMu_);
    auto now = std::chrono::steady_clock::now();
    start = std::max(now, nextTurn_);
    nextTurn_ = start + gap_;
  }
  std::this_thread::sleep_until(start);
}

Result<JsonDoc> Fetcher::get(const std::string& pathAndQuery) {
  waitTurn();
  HttpRequest req;
  req.url = base_ + pathAndQuery;
  req.timeout = timeout_;
  req.headers = {{"Accept", "application/json"}};
  req.maxBody = kExchangeAnswerCap;
  auto resp = http_->send(req);
  if (!resp) return netError(resp.error());
  long status = resp->status;
  auto doc = JsonDoc::parse(std::move(resp->body));
  if (status >= 400 || status < 200) {
    std::string msg = doc ? tidy(messageOf(doc->root())) : std::string();
    std::string head = "HTTP " + std::to_string(status) + (msg.empty() ? "" : " " + msg);
    if (status == 429 || status == 418) return fail("RateLimitExceeded: " + head);
    if (status >= 500) return fail("ExchangeNotAvailable: " + head);
    return exchangeError(head);
  }
  if (!doc) return badResponse(doc.error());
  return doc;
}

std::vector<std::string> Fetcher::listPaths(std::string_view prefix, const std::vector<std::string>& items,
                                            std::string_view sep, std::string_view suffix) const {
  std::vector<std::string> out;
  size_t fixed = base_.size() + prefix.size() + suffix.size();
  if (fixed >= kMaxAddressLength) return out;
  size_t room = kMaxAddressLength - fixed;
  std::string list;
  auto flush = [&] {
    if (list.empty()) return;
    out.push_back(std::string(prefix) + list + std::string(suffix));
    list.clear();
  };
  for (const auto& item : items) {
    if (item.empty() || item.size() > room) continue;
    if (!list.empty() && list.size() + sep.size() + item.size() > room) flush();
    if (!list.empty()) list += sep;
    list += item;
  }
  flush();
  return out;
}

Result<Tickers> fetchEach(const std::vector<std::string>& paths,
                          const std::function<Result<Tickers>(const std::string& path)>& read) {
  Tickers out;
  for (const auto& path : paths) {
    auto got = read(path);
    if (!got) return got;
    out.merge(*got);
  }
  return out;
}

Result<Tickers> Adapter::some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted) {
  auto all = this->all(f, m);
  if (!all) return all;
  return keepOnly(std::move(*all), wanted);
}

Tickers keepOnly(Tickers all, const std::vector<const Market*>& wanted) {
  Tickers out;
  for (const Market* w : wanted) {
    auto it = all.find(w->symbol);
    if (it != all.end()) out.emplace(w->symbol, it->second);
  }
  return out;
}

Result<Tickers> oneByOne(Adapter& a, Fetcher& f, const Markets& m, const std::vector<const Market*>& markets) {
  Tickers out;
  std::string lastError;
  for (const Market* mk : markets) {
    auto t = a.one(f, m, *mk);
    if (t)
      out.emplace(mk->symbol, *t);
    else
      lastError = t.error();
  }
  if (out.empty() && !lastError.empty()) return fail(lastError);
  return out;
}

// Kept here so the exchange's own message can be reused by adapters reading in-body errors.
std::string exchangeMessage(const JVal& root) { return tidy(messageOf(root)); }

}  // namespace tw::ex

namespace tw::ex {

namespace {
// Key comparison for short keys: length and first byte decide most cases without a call.
inline bool sameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}
}  // namespace

Ticker readTicker(const JVal& obj, const TickerFields& f) {
  Ticker t;
  // One pass over the object's members; the first of a repeated key counts.
  const char* names[7] = {f.last, f.open, f.high, f.low, f.baseVolume, f.quoteVolume, f.percentage};
  std::optional<double>* slots[7] = {&t.last, &t.open, &t.high, &t.low, &t.baseVolume, &t.quoteVolume, &t.percentage};
  std::string_view keys[7];
  bool pending[7] = {};
  int left = 0;
  for (int i = 0; i < 7; ++i)
    if (names[i]) {
      keys[i] = names[i];
      pending[i] = true;
      ++left;
    }
  obj.members([&](std::string_view key, JVal v) {
    if (left == 0) return;
    for (int i = 0; i < 7; ++i) {
      if (pending[i] && sameKey(key, keys[i])) {
        pending[i] = false;
        --left;
        *slots[i] = v.num();
        return;
      }
    }
  });
  t.open = positive(t.open);
  if (t.percentage) *t.percentage *= f.percentScale;
  if (!t.percentage && f.percentFromOpen) t.percentage = changeFromOpen(t.open, t.last);
  return t;
}

std::optional<double> positive(const std::optional<double>& price) {
  if (!price || *price <= 0) return std::nullopt;
  return price;
}

JVal dig(JVal v, std::initializer_list<const char*> keys) {
  for (const char* k : keys) v = v[k];
  return v;
}

std::string textOf(const JVal& v) { return v.isString() ? v.str() : std::string(); }

Tickers collectTickers(const JVal& array, const char* idKey, const Markets& m, const TickerFields& fields) {
  Tickers out;
  array.each([&](JVal item) {
    JVal id = item[idKey];
    if (!id.isString()) return;
    const Market* mk = m.byId(id.raw());
    if (mk) out.insert_or_assign(mk->symbol, readTicker(item, fields));
  });
  return out;
}

Result<void> expectArray(const JVal& v, const char* what) {
  if (!v.isArray()) return badResponse(std::string("no ") + what + " in the answer");
  return {};
}

}  // namespace tw::ex
