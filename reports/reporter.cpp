#include "reports/reporter.h"

#include <ctime>

#include "platform/answer_caps.h"
#include "platform/json.h"
#include "platform/posix_compat.h"
#include "base/install_id.h"
#include "reports/last_crash.h"
#include "reports/usage_record.h"

namespace tw {
namespace {

constexpr int kErrorsPerRun = 20;

int64_t countDecks(const Result<std::string>& document) {
  if (!document || document->empty()) return 0;  // an unreadable document counts as none
  Json doc = parseJson(*document);
  if (!doc.is_object()) return 0;
  auto decks = doc.find("decks");
  return decks != doc.end() && decks->is_array() ? static_cast<int64_t>(decks->size()) : 0;
}

}  // namespace

std::string localDay(WallTime t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  posix::localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

bool errorsAgreed(const Settings& s) { return s.ReportsAsked && s.Errors == "on"; }

bool usageAgreed(const Settings& s) { return s.ReportsAsked && s.Usage == "on"; }

Reporter::Reporter(ReporterDeps deps) : deps_(std::move(deps)) {}

Reporter::~Reporter() { posts_.stopAll(); }

std::string Reporter::installID() {
  std::lock_guard lock(mu_);
  if (id_.empty()) id_ = readOrMakeInstallId(deps_.dataDir);
  return id_;
}

void Reporter::postUsage(const Json& record) {
  if (!deps_.http) return;
  std::string base = deps_.endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpRequest req;
  req.method = "POST";
  req.url = base + "/api/usage";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = record.dump(-1, ' ', false, Json::error_handler_t::replace);
  req.timeout = Millis{10000};
  req.maxBody = kServiceAnswerCap;
  (void)deps_.http->send(req);  // the answer and every failure are ignored
}

void Reporter::sendUsage(const std::string& day, int64_t minutes) {
  const UsageSources& src = deps_.usage;
  if (!src.settings) return;
  const Settings s = src.settings();
  if (!usageAgreed(s)) return;

  UsageFacts f;
  f.day = day;
  f.up = minutes;
  if (src.studioDocument) f.decks = countDecks(src.studioDocument());
  if (src.layout) {
    for (const LineInfo& line : src.layout()) {
      if (!line.Owned) continue;
      ++f.lines;
      if (line.Kind == "crypto") f.conns.insert("crypto");
      if (line.Kind == "news") f.conns.insert("news");
      if (line.Bar == 2) f.feats.insert("bar2");
    }
  }
  if (src.brokerConnected && src.brokerConnected()) f.conns.insert("broker");
  if (src.alertsOn && src.alertsOn()) f.feats.insert("alerts");
  if (s.EmailAlerts) f.feats.insert("email");
  if (src.channels) {
    for (const auto& kind : src.channels())
      if (kind != "email") f.feats.insert("channels");
  }
  if (!s.Quiet.empty()) f.feats.insert("quiet");
  if (s.Span == "join") f.feats.insert("join");
  if (s.Mouse == "take") f.feats.insert("take");
  if (src.lastStudioSave) {
    WallTime saved = src.lastStudioSave();
    if (saved != WallTime{} && localDay(saved) == day) f.feats.insert("studio");
  }
  f.id = installID();
  postUsage(usageRecord(f));
}

void Reporter::watchUsage(std::stop_token stop) {
  Clock& clock = *deps_.clock;
  std::string current = localDay(clock.now());
  int64_t minutes = 0;
  for (int64_t tick = 0;; ++tick) {
    if (!clock.sleepFor(Millis{60000}, stop)) return;
    const std::string today = localDay(clock.now());
    ++minutes;
    if (today == current) {
      if (tick == 1 || tick % 60 == 0) sendUsage(current, minutes);
    } else {
      sendUsage(current, minutes);
      current = today;
      minutes = 0;
    }
  }
}

void Reporter::sendError(const std::string& message) {
  const std::string text = reportableMessage(message);
  std::string id;
  {
    std::lock_guard lock(mu_);
    if (sent_.count(text) || sentCount_ >= kErrorsPerRun) return;
    if (!deps_.errorConsent || !deps_.errorConsent()) return;
    sent_.insert(text);
    ++sentCount_;
    id = id_;
  }
  posts_.spawn([this, record = errorRecord(id, text)](std::stop_token) { postUsage(record); });
}

void Reporter::reportError(const std::string& context, const std::string& failure) {
  sendError(context + ": " + failure);
}

void Reporter::afterConsent() {
  (void)installID();
  const std::string crash = lastCrash(deps_.dataDir);
  if (!crash.empty()) sendError(crash);
}

}  // namespace tw
