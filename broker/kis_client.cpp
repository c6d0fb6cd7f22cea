#include "broker/kis_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/local_time.h"
#include "base/log.h"
#include "platform/json.h"
#include "platform/url_escape.h"

namespace tw {
namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";
// A token with less life than this left is replaced before use.
constexpr auto kTokenMargin = std::chrono::seconds{60};
// A token whose answer names no life lives a day.
constexpr auto kDefaultTokenLife = std::chrono::seconds{86400};

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A field of an answer as text: the broker sends numbers as text; a bare
// number is taken as its JSON text, anything else is "".
std::string fieldText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.dump();
  return "";
}

std::string field(const Json& obj, std::string_view key) {
  auto it = obj.find(std::string(key));
  return it == obj.end() ? std::string() : fieldText(*it);
}

// A field matched without regard to case: the exact key first, else the
// first key that differs only in case.
std::string fieldAnyCase(const Json& obj, std::string_view key) {
  if (auto it = obj.find(std::string(key)); it != obj.end()) return fieldText(*it);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (sameLetters(it.key(), key)) return fieldText(it.value());
  return "";
}

std::string query(const std::map<std::string, std::string>& params) {
  std::string out;
  for (const auto& [k, v] : params) {
    if (!out.empty()) out += '&';
    out += escapeQueryValue(k);
    out += '=';
    out += escapeQueryValue(v);
  }
  return out;
}

// A token fit to keep and send: printable ASCII without spaces (the
// broker's tokens are JWTs), at most kMaxTokenLength bytes.
bool usableToken(std::string_view t) {
  if (t.empty() || t.size() > kMaxTokenLength) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

std::string unreadable(long status) {
  return fmt::format("Korea Investment sent an unreadable answer (HTTP {})", status);
}

}  // namespace

bool tokenRefused(std::string_view msgCode) {
  // EGW00121 no such token, EGW00122 token not found, EGW00123 token expired.
  return msgCode == "EGW00121" || msgCode == "EGW00122" || msgCode == "EGW00123";
}

double kisFloat(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ',') s += c;
  std::string_view v(s);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);  // "+0.22": a rise, as the broker writes it
  double out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size() || v.empty() || !std::isfinite(out)) return 0;
  return out;
}

std::string kisExchangeCode(std::string_view market) {
  if (market == "AMEX" || market == "NYSE Arca" || market == "NYSE American") return "AMS";
  if (market == "NYSE") return "NYS";
  return "NAS";
}

KisClient::KisClient(KisKey key, const KisDeps& deps)
    : k_(std::move(key)),
      hc_(deps.newHttp ? deps.newHttp() : nullptr),
      clock_(deps.clock),
      creds_(deps.creds),
      host_(k_.Env == "real" ? deps.realHost : deps.mockHost),
      timeout_(deps.timeout) {}

Result<std::string> KisClient::getToken() {
  std::lock_guard lock(mu_);
  if (token_.empty() && creds_) {
    // A token cached by an earlier run or connection of the same key and
    // environment; anything else there is ignored.
    if (auto text = creds_->credRead(kKisTokenTarget)) {
      Json doc = parseJson(*text);
      KisTok tok = doc.is_discarded() ? KisTok{} : doc.get<KisTok>();
      auto exp = parseRfc3339(tok.Exp);
      if (usableToken(tok.Token) && exp && tok.Key == k_.Key && tok.Env == k_.Env) {
        token_ = tok.Token;
        exp_ = *exp;
      }
    }
  }
  // Compared, not subtracted: a cached expiry centuries away from now would
  // overflow the difference and pass for a live token.
  if (!token_.empty() && exp_ > clock_->now() + kTokenMargin) return token_;
  // The broker gives out one token a minute and refuses a wrong key for
  // good: asking again at once only adds refusals.
  const MonoTime mono = clock_->mono();
  if (retryAt_ != MonoTime{} && mono < retryAt_) return fail(tokenError_);
  auto got = requestToken();
  if (got) {
    retryAt_ = {};
    tokenError_.clear();
  } else {
    retryAt_ = mono + kTokenRetryWait;
    tokenError_ = got.error();
    logf("[kis] no token: {} — asking again in {} s", tokenError_, kTokenRetryWait.count());
  }
  return got;
}

void KisClient::dropToken(const std::string& token) {
  std::lock_guard lock(mu_);
  if (token.empty() || token_ != token) return;  // already replaced by a caller before us
  token_.clear();
  exp_ = {};
  // The cached copy goes too, or the next call would take it up again.
  if (!creds_) return;
  if (auto text = creds_->credRead(kKisTokenTarget)) {
    Json doc = Json::parse(*text, nullptr, false);
    KisTok tok = doc.is_discarded() ? KisTok{} : doc.get<KisTok>();
    if (tok.Token == token) (void)creds_->credDelete(kKisTokenTarget);
  }
}

Result<std::string> KisClient::requestToken() {
  if (!hc_) return fail("can't reach Korea Investment (no network)");
  HttpRequest req;
  req.method = "POST";
  req.url = host_ + "/oauth2/tokenP";
  req.headers = {{"content-type", std::string(kJsonType)}};
  req.body = Json{{"appkey", k_.Key}, {"appsecret", k_.Secret}, {"grant_type", "client_credentials"}}.dump();
  req.timeout = timeout_;
  req.maxBody = kBrokerAnswerCap;
  req.followRedirects = false;  // the key and token go to the broker's host only
  auto resp = hc_->send(req);
  if (!resp) return fail(fmt::format("can't reach Korea Investment ({})", resp.error()));

  // An answer that is no JSON object leaves every field empty.
  Json doc = parseJson(resp->body);
  if (!doc.is_object()) doc = Json::object();
  const std::string token = field(doc, "access_token");
  if (!token.empty()) {
    // Kept, cached and sent as a header on every request: a token that
    // could not travel as one is refused here.
    if (token.size() > kMaxTokenLength)
      return fail(fmt::format("Korea Investment sent a token longer than {} bytes", kMaxTokenLength));
    if (!usableToken(token)) return fail("Korea Investment sent a token with characters a header cannot carry");
    const auto now = clock_->now();
    // Bounded so that the expiry stays within what the clock can hold.
    const double life = std::min(kisFloat(field(doc, "expires_in")), 1e9);
    token_ = token;
    exp_ = life < 1 ? now + kDefaultTokenLife
                    : now + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(life));
    // Kept for the next connection or run; a store that refuses it only
    // costs a new token then.
    if (creds_) (void)creds_->credWrite(kKisTokenTarget, Json(KisTok{k_.Key, k_.Env, token_, rfc3339(exp_)}).dump());
    return token_;
  }
  const std::string code = field(doc, "error_code");
  if (code == "EGW00133") return fail("Korea Investment gives out one token a minute — try again in a minute");
  std::string why = field(doc, "error_description");
  if (why.empty()) why = fmt::format("HTTP {}", resp->status);
  // Without a code the sentence keeps a single space.
  return fail(code.empty() ? fmt::format("Korea Investment refused the key: {}", why)
                           : fmt::format("Korea Investment refused the key: {} {}", code, why));
}

Result<void> KisClient::get(const std::string& path, const std::string& trId,
                            const std::map<std::string, std::string>& params, Json& output) {
  return getOf(path, trId, params, false, output);
}

Result<void> KisClient::getAnswer(const std::string& path, const std::string& trId,
                                  const std::map<std::string, std::string>& params, Json& answer) {
  return getOf(path, trId, params, true, answer);
}

Result<void> KisClient::getOf(const std::string& path, const std::string& trId,
                              const std::map<std::string, std::string>& params, bool whole, Json& output) {
  std::string url = host_ + path;
  if (!params.empty()) url += "?" + query(params);
  // A token the broker no longer takes is dropped and replaced once per
  // refusal; a second refusal is the caller's error.
  for (int tries = 0;; ++tries) {
    auto token = getToken();
    if (!token) return fail(token.error());
    bool refused = false;
    auto got = getWith(*token, url, trId, whole, output, refused);
    if (!refused || tries > 0) return got;
    dropToken(*token);
  }
}

Result<void> KisClient::getWith(const std::string& token, const std::string& url, const std::string& trId,
                                bool whole, Json& output, bool& refused) {
  if (!hc_) return fail("no network");
  HttpRequest req;
  req.url = url;
  req.headers = {
      {"content-type", std::string(kJsonType)},
      {"authorization", "Bearer " + token},
      {"appkey", k_.Key},
      {"appsecret", k_.Secret},
      {"tr_id", trId},
      {"custtype", "P"},
  };
  req.timeout = timeout_;
  req.maxBody = kBrokerAnswerCap;
  req.followRedirects = false;  // the key and token go to the broker's host only
  auto resp = hc_->send(req);
  if (!resp) return fail(resp.error());

  Json doc = parseJson(resp->body);
  if (!doc.is_object()) return fail(unreadable(resp->status));
  auto rt = doc.find("rt_cd");
  if (rt == doc.end() || !rt->is_string() || rt->get<std::string>() != "0") {
    refused = tokenRefused(trimmed(field(doc, "msg_cd")));
    std::string msg = trimmed(field(doc, "msg1"));
    // An answer without a message still says what it was.
    if (msg.empty()) msg = trimmed(field(doc, "msg_cd"));
    if (msg.empty()) msg = fmt::format("Korea Investment answered HTTP {}", resp->status);
    return fail(msg);
  }
  if (whole) {
    output = std::move(doc);
    return {};
  }
  auto out = doc.find("output");
  if (out == doc.end() || out->is_null()) {
    output = Json::object();
  } else if (out->is_object()) {
    output = std::move(*out);
  } else {
    return fail(unreadable(resp->status));
  }
  return {};
}

Result<KisPrice> KisClient::domestic(const std::string& code) {
  auto q = domesticFull(code);
  if (!q) return fail(q.error());
  return KisPrice{q->Price, q->Chg};
}

Result<Quote> KisClient::domesticFull(const std::string& code) {
  Json out;
  auto r = get("/uapi/domestic-stock/v1/quotations/inquire-price", "FHKST01010100",
               {{"FID_COND_MRKT_DIV_CODE", "J"}, {"FID_INPUT_ISCD", code}}, out);
  if (!r) return fail(r.error());
  const std::string price = field(out, "stck_prpr");
  if (price.empty()) return fail("no price for " + code);
  Quote q;
  q.Price = kisFloat(price);
  q.Chg = kisFloat(field(out, "prdy_ctrt"));
  q.High = kisFloat(field(out, "stck_hgpr"));
  q.Low = kisFloat(field(out, "stck_lwpr"));
  q.Open = kisFloat(field(out, "stck_sdpr"));
  q.Vol = kisFloat(field(out, "acml_vol"));
  return q;
}

Result<KisOverseas> KisClient::overseas(const std::string& market, const std::string& ticker) {
  Json out;
  auto r = get("/uapi/overseas-price/v1/quotations/price", "HHDFS00000300",
               {{"AUTH", ""}, {"EXCD", kisExchangeCode(market)}, {"SYMB", ticker}}, out);
  if (!r) return fail(r.error());
  const std::string last = fieldAnyCase(out, "last");
  // The broker answers a ticker it does not know with success and empty fields.
  if (last.empty()) return fail("no price for " + ticker);
  return KisOverseas{kisFloat(last), kisFloat(fieldAnyCase(out, "rate")), kisFloat(fieldAnyCase(out, "base")),
                     kisFloat(fieldAnyCase(out, "tvol"))};
}

}  // namespace tw
