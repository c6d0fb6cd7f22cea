/*
 * Plays the broker over HTTP for tests: one handler records each request, then gives it a queued
 * answer or hands it to the token, price or chart answer. The test fills accounts, prices, bars
 * and faults through the setters while server threads read them, so that shared state is kept
 * under mu_. A client has to go in order: the key must be known before a token is issued, and
 * price and chart answers are refused without a live token. Expiry and the issue interval run on
 * the injected clock, but the answer delay is real time.
 */
#include "support/kis_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/posix_compat.h"
#include "support/loopback_http.h"

namespace tw::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The broker's failure of a price inquiry, its message padded with spaces
// as the broker's often are.
std::string failure(const std::string& code, const std::string& msg) {
  return Json{{"rt_cd", "1"}, {"msg_cd", code}, {"msg1", msg + "  "}}.dump();
}

// The date or time of day of t (Unix ms) shifted by offset hours, in the
// broker's forms "YYYYMMDD" and "HHMMSS".
std::string stamp(int64_t t, int offsetHours, const char* format) {
  // Shifting the seconds first lets gmtime_r yield local time whatever zone the machine is in: t =
  // 0 with offset 9 gives "19700101" and "090000", with -5 "19691231" and "190000".
  const std::time_t secs = static_cast<std::time_t>(t / 1000 + offsetHours * 3600);
  std::tm tm{};
  posix::gmtime_r(&secs, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}
std::string kstDate(int64_t t) { return stamp(t, 9, "%Y%m%d"); }
std::string kstTime(int64_t t) { return stamp(t, 9, "%H%M%S"); }
std::string utcDate(int64_t t) { return stamp(t, 0, "%Y%m%d"); }

// Prices as the broker writes them: plain for Korean won, four decimals overseas.
std::string won(double v) { return std::to_string(static_cast<long long>(v)); }
std::string dollars(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

std::string tokenFailure(const std::string& code, const std::string& description) {
  return Json{{"error_description", description}, {"error_code", code}}.dump();
}

}  // namespace

KisServer::KisServer(Now now) : now_(now ? std::move(now) : Now([] { return Clock::now(); })),
                                server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& in, httplib::Response& res) {
    Request req;
    req.method = in.method;
    req.path = in.path;
    req.target = in.target;
    for (const auto& [k, v] : in.params) req.params[k] = v;
    for (const auto& [k, v] : in.headers) req.headers[lower(k)] = v;
    req.body = in.body;
    // The clock runs here without mu_ and again under it when tokens are checked, so a supplied
    // one must bear calls from several threads and must not call back into the server's locking
    // methods.
    req.at = now_();
    std::chrono::milliseconds delay;
    std::optional<Answer> pushed;
    {
      // Recording and taking a queued answer share one lock, so queued answers are matched to
      // requests in recorded order. The lock ends before the sleep, which would otherwise hold up
      // the setters, and before token, price and chart, which lock the non-recursive mu_
      // themselves.
      std::lock_guard lock(mu_);
      requests_.push_back(req);
      delay = delay_;
      auto it = pushed_.find(req.path);
      if (it != pushed_.end() && !it->second.empty()) {
        pushed = std::move(it->second.front());
        it->second.pop_front();
      }
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    Answer a;
    // A queued answer comes before everything else: it needs no token, issues none and leaves the
    // burst count alone. Method counts as well as path below, so a GET of kTokenPath ends at the
    // 404.
    if (pushed)
      a = std::move(*pushed);
    else if (req.method == "POST" && req.path == kTokenPath)
      a = token(req);
    else if (req.method == "GET" && req.path == kDomesticPath)
      a = price(req, true);
    else if (req.method == "GET" && req.path == kOverseasPath)
      a = price(req, false);
    else if (req.method == "GET" && (req.path == kDomesticDailyPath || req.path == kDomesticMinutesPath ||
                                     req.path == kOverseasDailyPath || req.path == kOverseasMinutesPath))
      a = chart(req);
    else
      a = Answer{404, "<html><body><h1>404 Not Found</h1></body></html>", "text/html"};
    res.status = a.status;
    res.set_content(a.body, a.type);
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  port_ = serveOnLoopback(*server_, thread_);
}

KisServer::~KisServer() {
  // The handler uses this object, so its threads must be finished before the members go.
  stopServing(*server_, thread_);
}

std::string KisServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

// A second call for the same key replaces its secret, and live tokens of that key are then
// accepted only with the new one.
void KisServer::addAccount(const std::string& key, const std::string& secret) {
  std::lock_guard lock(mu_);
  accounts_[key] = secret;
}

void KisServer::setTokenLife(std::chrono::seconds life) {
  std::lock_guard lock(mu_);
  life_ = life;
}

void KisServer::setAnnouncedLife(int seconds) {
  std::lock_guard lock(mu_);
  announced_ = seconds;
}

void KisServer::setDomestic(const std::string& code, Json output) {
  std::lock_guard lock(mu_);
  domestic_[code] = std::move(output);
}

void KisServer::setOverseas(const std::string& excd, const std::string& symb, Json output) {
  std::lock_guard lock(mu_);
  // price() builds the same key from EXCD and SYMB: "NAS" and "AAPL" make "NAS/AAPL".
  overseas_[excd + "/" + symb] = std::move(output);
}

Json KisServer::domesticOutput(const std::string& price, const std::string& chg, const std::string& high,
                               const std::string& low, const std::string& base, const std::string& vol) {
  // A part of the broker's fields, in its order, the read ones among them.
  return Json{{"iscd_stat_cls_code", "55"}, {"marg_rate", "20.00"},  {"rprs_mrkt_kor_name", "KOSPI200"},
              {"bstp_kor_isnm", "전기.전자"},    {"temp_stop_yn", "N"},    {"stck_prpr", price},
              {"prdy_vrss", "-900"},          {"prdy_vrss_sign", "5"},  {"prdy_ctrt", chg},
              {"acml_tr_pbmn", "1234567890"}, {"acml_vol", vol},        {"prdy_vrss_vol_rate", "85.02"},
              {"stck_oprc", base},            {"stck_hgpr", high},      {"stck_lwpr", low},
              {"stck_mxpr", "93,300"},        {"stck_llam", "50,300"},  {"stck_sdpr", base}};
}

Json KisServer::overseasOutput(const std::string& last, const std::string& rate, const std::string& base,
                               const std::string& tvol) {
  return Json{{"rsym", "DNASAAPL"}, {"zdiv", "4"},   {"base", base}, {"pvol", "51234567"},
              {"last", last},       {"sign", "2"},   {"diff", "0.4100"}, {"rate", rate},
              {"tvol", tvol},       {"tamt", "7800000000"}, {"ordy", "매수불가"}};
}

// price() and chart() count down the same burst_, so a request of either kind uses one up. A new
// call replaces what is left, and n = 0 ends the burst.
void KisServer::limitBurst(int n, const std::string& sym) {
  std::lock_guard lock(mu_);
  burst_ = n;
  burstSym_ = sym;
}

// issued_ and lastIssue_ stay: tokens() still lists the revoked ones, token numbers go on, and a
// key still has to wait out its minute before a new token.
void KisServer::revokeTokens() {
  std::lock_guard lock(mu_);
  tokens_.clear();
}

// Answers for one path queue up: two calls serve the next two requests in turn, whether GET or
// POST.
void KisServer::push(const std::string& path, int status, std::string body, std::string contentType) {
  std::lock_guard lock(mu_);
  pushed_[path].push_back(Answer{status, std::move(body), std::move(contentType)});
}

void KisServer::setDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mu_);
  delay_ = delay;
}

std::vector<KisServer::Request> KisServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<KisServer::Request> KisServer::priceRequests() const {
  std::lock_guard lock(mu_);
  std::vector<Request> out;
  for (const auto& r : requests_)
    if (r.path == kDomesticPath || r.path == kOverseasPath) out.push_back(r);
  return out;
}

int KisServer::count(const std::string& path) const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                         [&](const Request& r) { return r.path == path; }));
}

std::vector<std::string> KisServer::tokens() const {
  std::lock_guard lock(mu_);
  return issued_;
}

// The checks go from request form to key, secret and interval, and only a success writes
// lastIssue_, so a refused attempt does not lengthen the wait.
KisServer::Answer KisServer::token(const Request& req) {
  if (req.headers.count("content-type") == 0 || req.headers.at("content-type").find("application/json") != 0)
    return {415, tokenFailure("EGW00002", "Content-Type이 올바르지 않습니다.")};
  // With exceptions off, text that is not JSON parses to a discarded value, which fails the object
  // test below.
  Json body = Json::parse(req.body, nullptr, false);
  if (!body.is_object() || body.value("grant_type", "") != "client_credentials")
    return {403, tokenFailure("EGW00002", "grant_type이 올바르지 않습니다.")};
  const std::string key = body.value("appkey", ""), secret = body.value("appsecret", "");
  std::lock_guard lock(mu_);
  auto account = accounts_.find(key);
  if (account == accounts_.end()) return {403, tokenFailure("EGW00103", "유효하지 않은 AppKey입니다.")};
  if (account->second != secret) return {403, tokenFailure("EGW00105", "유효하지 않은 AppSecret입니다.")};
  const auto now = now_();
  auto last = lastIssue_.find(key);
  // At 59 s after the last issue the key is refused; at exactly 60 s it gets a token.
  if (last != lastIssue_.end() && now - last->second < std::chrono::minutes{1})
    return {403, tokenFailure("EGW00133", "접근토큰 발급 잠시 후 다시 시도하세요(1분당 1회)")};
  lastIssue_[key] = now;
  // issued_ is never cleared, so its size gives each token a new number: the first ends in 1, the
  // next in 2, even after revokeTokens().
  std::string tok = "eyJ0eXAiOiJKV1Qi.kis-test-token-" + std::to_string(issued_.size() + 1);
  issued_.push_back(tok);
  tokens_[tok] = Token{key, now + life_};
  // The announced life changes only expires_in; the expiry checked later still comes from life_.
  const int announced = announced_ ? *announced_ : static_cast<int>(life_.count());
  return {200, Json{{"access_token", tok},
                    {"access_token_token_expired", "2030-01-02 09:00:00"},
                    {"token_type", "Bearer"},
                    {"expires_in", announced}}
                   .dump()};
}

void KisServer::setCharts(const std::string& sym, std::vector<Bar> daily, std::vector<Bar> minutes) {
  std::lock_guard lock(mu_);
  // Newest first, as every chart answer lists them.
  auto newestFirst = [](const Bar& a, const Bar& b) { return a.t > b.t; };
  // chart() relies on this order: front() is then the latest bar, and its row limits keep the
  // newest.
  std::sort(daily.begin(), daily.end(), newestFirst);
  std::sort(minutes.begin(), minutes.end(), newestFirst);
  charts_[sym] = {std::move(daily), std::move(minutes)};
}

// Checks run in a fixed order and the first failure decides the code: an expired token with a
// wrong tr_id gets EGW00123. nullopt lets the request through.
std::optional<KisServer::Answer> KisServer::refusal(const Request& req, const char* trId) const {
  auto header = [&](const char* name) {
    auto it = req.headers.find(name);
    return it == req.headers.end() ? std::string() : it->second;
  };
  const std::string auth = header("authorization");
  auto tok = auth.rfind("Bearer ", 0) == 0 ? tokens_.find(auth.substr(7)) : tokens_.end();
  if (tok == tokens_.end()) return Answer{500, failure("EGW00121", "유효하지 않은 token 입니다.")};
  if (now_() >= tok->second.expires) return Answer{500, failure("EGW00123", "기간이 만료된 token 입니다.")};
  auto account = accounts_.find(header("appkey"));
  // The token is tied to the key it was issued for, so another account's valid key and secret do
  // not pass with it. The end() test must stay ahead of account->second.
  if (header("appkey") != tok->second.key || account == accounts_.end() || account->second != header("appsecret"))
    return Answer{500, failure("EGW00105", "유효하지 않은 AppSecret입니다.")};
  if (header("tr_id") != trId || header("custtype") != "P")
    return Answer{500, failure("EGW00203", "OPS라우팅 중 오류가 발생했습니다.")};
  return std::nullopt;
}

KisServer::Answer KisServer::chart(const Request& req) {
  const bool domestic = req.path == kDomesticDailyPath || req.path == kDomesticMinutesPath;
  const bool daily = req.path == kDomesticDailyPath || req.path == kOverseasDailyPath;
  const char* trId = req.path == kDomesticDailyPath     ? "FHKST03010100"
                     : req.path == kDomesticMinutesPath ? "FHKST03010200"
                     : req.path == kOverseasDailyPath   ? "HHDFS76240000"
                                                        : "HHDFS76950200";
  // Held to the end, because bars below is a reference into charts_, which setCharts may replace.
  std::lock_guard lock(mu_);
  if (auto refused = refusal(req, trId)) return *refused;
  auto param = [&](const char* name) -> std::optional<std::string> {
    auto it = req.params.find(name);
    return it == req.params.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  auto need = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (!param(n)) return false;
    return true;
  };
  const std::string sym = domestic ? param("FID_INPUT_ISCD").value_or("")
                                   : param("EXCD").value_or("") + "/" + param("SYMB").value_or("");
  // This sits between the caller check and the field check: a refused caller uses up no burst, an
  // incomplete request does. Overseas, burstSym_ is matched with the ticker alone, without its
  // exchange.
  if (burst_ > 0 && (burstSym_.empty() || burstSym_ == (domestic ? sym : param("SYMB").value_or("")))) {
    --burst_;
    return {500, failure("EGW00201", "초당 거래건수를 초과하였습니다.")};
  }
  // Fields have to be present but may be empty, except where a value is compared. need() comes
  // first in each case, so the size() of FID_INPUT_HOUR_1 is read only once the field is known to
  // exist.
  const bool complete =
      req.path == kDomesticDailyPath
          ? need({"FID_COND_MRKT_DIV_CODE", "FID_INPUT_ISCD", "FID_INPUT_DATE_1", "FID_INPUT_DATE_2",
                  "FID_PERIOD_DIV_CODE", "FID_ORG_ADJ_PRC"}) &&
                param("FID_COND_MRKT_DIV_CODE") == "J" && param("FID_PERIOD_DIV_CODE") == "D"
      : req.path == kDomesticMinutesPath
          ? need({"FID_ETC_CLS_CODE", "FID_COND_MRKT_DIV_CODE", "FID_INPUT_ISCD", "FID_INPUT_HOUR_1",
                  "FID_PW_DATA_INCU_YN"}) &&
                param("FID_COND_MRKT_DIV_CODE") == "J" && param("FID_INPUT_HOUR_1")->size() == 6
      : req.path == kOverseasDailyPath ? need({"AUTH", "EXCD", "SYMB", "GUBN", "BYMD", "MODP"})
                                       : need({"AUTH", "EXCD", "SYMB", "NMIN", "PINC", "NEXT", "NREC", "FILL", "KEYB"});
  if (!complete) return {500, failure("OPSQ2001", "ERROR INPUT FIELD NOT FOUND")};

  static const std::vector<Bar> none;
  auto it = charts_.find(sym);
  // A symbol without charts gets none, a static that outlives the reference, and so a success with
  // no rows.
  const std::vector<Bar>& bars = it == charts_.end() ? none : daily ? it->second.first : it->second.second;
  const std::string ok = "정상처리 되었습니다.";
  Json rows = Json::array();
  if (req.path == kDomesticDailyPath) {
    const std::string from = *param("FID_INPUT_DATE_1"), to = *param("FID_INPUT_DATE_2");
    for (const Bar& b : bars) {
      const std::string d = utcDate(b.t);
      // Dates of fixed width compare as text in date order, and both ends count: "20240102" to
      // "20240131" keeps a bar of "20240131" and drops "20240201". As bars come newest first, the
      // 100 kept are the latest in the range.
      if (d < from || d > to || rows.size() >= 100) continue;
      rows.push_back({{"stck_bsop_date", d}, {"stck_clpr", won(b.close)}, {"stck_oprc", won(b.open)},
                      {"stck_hgpr", won(b.high)}, {"stck_lwpr", won(b.low)}, {"acml_vol", won(b.volume)},
                      {"acml_tr_pbmn", won(b.volume * b.close)}, {"flng_cls_code", "00"}, {"prtt_rate", "0.00"},
                      {"mod_yn", "N"}, {"prdy_vrss_sign", "2"}, {"prdy_vrss", "100"}, {"revl_issu_reas", ""}});
    }
    Json out1 = {{"prdy_vrss", "100"}, {"prdy_vrss_sign", "2"}, {"prdy_ctrt", "0.14"}, {"stck_prdy_clpr", "71000"},
                 {"acml_vol", "12345678"}, {"stck_prpr", bars.empty() ? "0" : won(bars.front().close)},
                 {"hts_kor_isnm", "삼성전자"}, {"stck_shrn_iscd", sym}};
    return {200, Json{{"output1", out1}, {"output2", rows}, {"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}}.dump()};
  }
  if (req.path == kDomesticMinutesPath) {
    const std::string hour = *param("FID_INPUT_HOUR_1");
    // The day is taken from the newest bar, not from now_, so stored bars of any date can be
    // served.
    const std::string today = bars.empty() ? "" : kstDate(bars.front().t);
    for (const Bar& b : bars) {
      // The hour is an upper bound that counts itself: with one-minute bars from 090000 on and
      // "100000" asked for, the 30 rows run from 100000 back to 093100. Bars of earlier days never
      // fill up the page.
      if (kstDate(b.t) != today || kstTime(b.t) > hour || rows.size() >= 30) continue;
      rows.push_back({{"stck_bsop_date", kstDate(b.t)}, {"stck_cntg_hour", kstTime(b.t)}, {"stck_prpr", won(b.close)},
                      {"stck_oprc", won(b.open)}, {"stck_hgpr", won(b.high)}, {"stck_lwpr", won(b.low)},
                      {"cntg_vol", won(b.volume)}, {"acml_tr_pbmn", won(b.volume * b.close)}});
    }
    Json out1 = {{"prdy_vrss", "100"}, {"prdy_vrss_sign", "2"}, {"prdy_ctrt", "0.14"}, {"stck_prdy_clpr", "71000"},
                 {"acml_vol", "12345678"}, {"acml_tr_pbmn", "0"}, {"hts_kor_isnm", "삼성전자"},
                 {"stck_prpr", bars.empty() ? "0" : won(bars.front().close)}};
    return {200, Json{{"output1", out1}, {"output2", rows}, {"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}}.dump()};
  }
  if (req.path == kOverseasDailyPath) {
    const std::string base = *param("BYMD");
    for (const Bar& b : bars) {
      const std::string d = utcDate(b.t);
      // An empty BYMD sets no upper bound, so the latest 100 bars are returned; with a date, that
      // day's bar is the first candidate.
      if ((!base.empty() && d > base) || rows.size() >= 100) continue;
      rows.push_back({{"xymd", d}, {"clos", dollars(b.close)}, {"sign", "2"}, {"diff", "0.4100"}, {"rate", "+0.22"},
                      {"open", dollars(b.open)}, {"high", dollars(b.high)}, {"low", dollars(b.low)},
                      {"tvol", won(b.volume)}, {"tamt", won(b.volume * b.close)}, {"pbid", dollars(b.close)},
                      {"vbid", "100"}, {"pask", dollars(b.close)}, {"vask", "100"}});
    }
    Json out1 = {{"rsym", "D" + sym}, {"zdiv", "4"}, {"nrec", std::to_string(rows.size())}};
    return {200, Json{{"output1", out1}, {"output2", rows}, {"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}}.dump()};
  }
  // Negative numbers are raised to 0 before the cast, since -1 as size_t would be huge and come
  // out as 120. "500" gives 120, "30" gives 30, and text that is no number gives 0 rows.
  const size_t want = std::min<size_t>(120, static_cast<size_t>(std::max(0, std::atoi(param("NREC")->c_str()))));
  for (const Bar& b : bars) {
    if (rows.size() >= want) break;
    // The exchange's local time (New York in winter) and Korea's.
    rows.push_back({{"tymd", stamp(b.t, -5, "%Y%m%d")}, {"xymd", stamp(b.t, -5, "%Y%m%d")},
                    {"xhms", stamp(b.t, -5, "%H%M%S")}, {"kymd", kstDate(b.t)}, {"khms", kstTime(b.t)},
                    {"open", dollars(b.open)}, {"high", dollars(b.high)}, {"low", dollars(b.low)},
                    {"last", dollars(b.close)}, {"evol", won(b.volume)}, {"eamt", won(b.volume * b.close)}});
  }
  Json out1 = {{"rsym", "D" + sym}, {"zdiv", "4"}, {"stim", "093000"}, {"etim", "160000"}, {"sktm", "233000"},
               {"ektm", "060000"}, {"next", "1"}, {"more", "Y"}, {"nrec", std::to_string(rows.size())}};
  return {200, Json{{"output1", out1}, {"output2", rows}, {"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}}.dump()};
}

KisServer::Answer KisServer::price(const Request& req, bool domestic) {
  auto header = [&](const char* name) {
    auto it = req.headers.find(name);
    return it == req.headers.end() ? std::string() : it->second;
  };
  std::lock_guard lock(mu_);
  // Who asks: a live token of a known key, sent with that key and its secret.
  const std::string auth = header("authorization");
  auto tok = auth.rfind("Bearer ", 0) == 0 ? tokens_.find(auth.substr(7)) : tokens_.end();
  if (tok == tokens_.end()) return {500, failure("EGW00121", "유효하지 않은 token 입니다.")};
  if (now_() >= tok->second.expires) return {500, failure("EGW00123", "기간이 만료된 token 입니다.")};
  auto account = accounts_.find(header("appkey"));
  if (header("appkey") != tok->second.key || account == accounts_.end() || account->second != header("appsecret"))
    return {500, failure("EGW00105", "유효하지 않은 AppSecret입니다.")};
  if (header("tr_id") != (domestic ? "FHKST01010100" : "HHDFS00000300") || header("custtype") != "P")
    return {500, failure("EGW00203", "OPS라우팅 중 오류가 발생했습니다.")};
  auto param = [&](const char* name) -> std::optional<std::string> {
    auto it = req.params.find(name);
    return it == req.params.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  if (burst_ > 0 && (burstSym_.empty() || param(domestic ? "FID_INPUT_ISCD" : "SYMB") == burstSym_)) {
    --burst_;
    return {500, failure("EGW00201", "초당 거래건수를 초과하였습니다.")};
  }
  const std::string ok = "정상처리 되었습니다.";
  if (domestic) {
    if (param("FID_COND_MRKT_DIV_CODE") != "J" || !param("FID_INPUT_ISCD"))
      return {500, failure("OPSQ2001", "ERROR INPUT FIELD NOT FOUND")};
    auto it = domestic_.find(*param("FID_INPUT_ISCD"));
    // The status is 200 here although the body reports failure, so a client must look at rt_cd to
    // notice it.
    if (it == domestic_.end()) return {200, failure("MCA00124", "조회할 자료가 없습니다.")};
    return {200, Json{{"output", it->second}, {"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}}.dump()};
  }
  if (!param("AUTH") || !param("EXCD") || !param("SYMB"))
    return {500, failure("OPSQ2001", "ERROR INPUT FIELD NOT FOUND")};
  auto it = overseas_.find(*param("EXCD") + "/" + *param("SYMB"));
  // out is a copy, so blanking it leaves stored outputs alone. For an unknown ticker the template
  // serves for its field names, and the loop also empties fixed values such as zdiv.
  Json out = it != overseas_.end() ? it->second : overseasOutput("", "", "", "");
  if (it == overseas_.end()) {
    // What the broker sends for a ticker it does not know: success, nothing in it.
    for (auto& [k, v] : out.items()) v = "";
  }
  return {200, Json{{"rt_cd", "0"}, {"msg_cd", "MCA00000"}, {"msg1", ok}, {"output", out}}.dump()};
}

}  // namespace tw::test
