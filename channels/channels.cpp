#include "channels/channels.h"

#include <fmt/format.h>

#include "base/log.h"
#include "channels/address.h"
#include "channels/messages.h"
#include "platform/http_status.h"
#include "platform/json.h"

namespace tw {

namespace {

const char* const kNotHttps = "the address must start with https://";
const char* const kEmailOff = "email alerts are off \xE2\x80\x94 turn them on in Settings \xE2\x86\x92 Alerts";

std::string trimmed(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  auto first = s.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

void to_json(Json& j, const ChannelInfo& c) {
  j = Json::object();
  j["name"] = c.Name;
  j["set"] = c.Set;
  j["hint"] = c.Hint;
  j["bare"] = c.Bare;
}

Channels::Channels(ChannelsDeps deps) : d_(std::move(deps)), accountEmail_(d_.dataDir) {}

std::string Channels::channelOf(const std::string& choice) { return tw::channelOf(choice); }

WallTime Channels::now() const { return d_.clock ? d_.clock->now() : std::chrono::system_clock::now(); }

ChannelState Channels::readChannel(const std::string& name) const {
  ChannelState st;
  if (!d_.os) return st;
  auto text = d_.os->credRead(channelTarget(name));
  if (!text) return st;
  auto cfg = parseChannelCfg(*text);
  if (!cfg) return st;
  st.cfg = std::move(*cfg);
  st.set = !st.cfg.a.empty();
  return st;
}

Result<void> Channels::sendChannel(const std::string& name, const Fired& record) {
  if (name == "email") return sendEmail(record);
  ChannelState st = readChannel(name);
  if (!st.set) return fail(fmt::format("{} isn't set up \xE2\x80\x94 Settings \xE2\x86\x92 Alerts", name));
  auto msg = messageFor(name, st.cfg, record, d_.endpoints.telegram);
  if (!msg || !secureAddress(msg->url, d_.endpoints.plainLoopback)) return fail(kNotHttps);
  return post(name, msg->url, msg->body);
}

Result<void> Channels::post(const std::string& name, const std::string& url, const Json& body) {
  // The address holds the secret: neither it nor the client's own error
  // text (which may quote it) goes into the error.
  const std::string unreachable = "couldn't reach " + name;
  if (!d_.http) return fail(unreachable);
  HttpRequest req;
  req.method = "POST";
  req.url = url;
  req.headers = {{"Content-Type", "application/json"}};
  req.body = compact(body);
  req.timeout = d_.sendTimeout;
  // The address was checked before the send: a redirect could lead anywhere
  // (plain http included), so it is the service's answer, a failure. Only the
  // status counts; the body is left unread.
  req.followRedirects = false;
  req.readBody = false;
  auto resp = d_.http->send(req);
  if (!resp) return fail(unreachable);
  if (resp->status >= 300)
    return fail(fmt::format("{} answered {} \xE2\x80\x94 check the token or address", name, resp->status));
  return {};
}

Result<void> Channels::sendEmail(const Fired& record) {
  const Settings s = d_.settings ? d_.settings->get() : Settings{};
  if (!s.EmailAlerts) return fail(kEmailOff);
  const EmailText mail = emailText(record, s.EmailBare);

  std::string base = d_.endpoints.api;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string host = hostOf(base);
  const std::string unreachable = "couldn't reach " + host;
  auto id = d_.accountId ? d_.accountId() : Result<std::string>(fail("no account identification"));
  if (!id) return fail(id.error());
  if (!d_.http) return fail(unreachable);

  Json body = Json::object();
  body["id"] = *id;
  body["subject"] = mail.subject;
  body["text"] = mail.text;
  HttpRequest req;
  req.method = "POST";
  req.url = base + "/api/notify";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = compact(body);
  req.timeout = d_.emailTimeout;
  req.maxBody = kServiceAnswerCap;
  req.followRedirects = false;  // the alert goes to the service's own address only
  auto resp = d_.http->send(req);
  if (!resp) return fail(unreachable);

  Json answer = parseJson(resp->body);
  auto member = [&](const char* key) {
    if (!answer.is_object()) return std::string();
    auto it = answer.find(key);
    return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (resp->status == 200) {
    // The service names the address it sent to; the listing shows it.
    if (std::string email = member("email"); !email.empty()) accountEmail_.learned(email);
    return {};
  }
  if (std::string error = member("error"); !error.empty()) return fail(error);
  return fail(host + " answered " + statusLine(resp->status));
}

std::vector<ChannelInfo> Channels::list() const {
  const Settings s = d_.settings ? d_.settings->get() : Settings{};
  std::vector<ChannelInfo> out;
  for (const char* name : kChannelNames) {
    ChannelInfo info;
    info.Name = name;
    if (info.Name == "email") {
      info.Set = s.EmailAlerts;
      info.Hint = accountEmail_.get();
      info.Bare = s.EmailBare;
    } else {
      ChannelState st = readChannel(name);
      info.Set = st.set;
      if (st.set) info.Hint = channelHint(name, st.cfg);
    }
    out.push_back(std::move(info));
  }
  return out;
}

void Channels::setEmailAlerts(bool on) {
  if (!d_.settings) return;
  d_.settings->update([on](Settings& s) { s.EmailAlerts = on; });
  if (d_.settingsChanged) d_.settingsChanged();
}

Result<void> Channels::setEmail() {
  const bool before = d_.settings && d_.settings->get().EmailAlerts;
  setEmailAlerts(true);
  auto sent = sendEmail(emailTestRecord(now()));
  if (!sent) setEmailAlerts(before);
  return sent;
}

Result<void> Channels::set(const std::string& name, const std::string& a, const std::string& b) {
  if (name == "email") return setEmail();
  const ChannelCfg cfg{trimmed(a), trimmed(b)};
  if (cfg.a.empty() || (name == "telegram" && cfg.b.empty())) return fail("fill in both boxes");
  if (!d_.os) return fail("there is no credential store");

  const std::string target = channelTarget(name);
  const std::optional<std::string> before = d_.os->credRead(target);
  if (auto written = d_.os->credWrite(target, encodeChannelCfg(cfg)); !written) return written;

  auto sent = sendChannel(name, testRecord(now()));
  if (!sent) {
    // The channel stays as it was: the old configuration, or none.
    auto restored = before ? d_.os->credWrite(target, *before) : d_.os->credDelete(target);
    if (!restored) logLine("channel " + name + ": the earlier set-up could not be put back: " + restored.error());
  }
  return sent;
}

Result<void> Channels::test(const std::string& name) {
  if (name == "email") return sendEmail(emailTestRecord(now()));
  return sendChannel(name, testRecord(now()));
}

Result<void> Channels::remove(const std::string& name) {
  if (name == "email") {
    setEmailAlerts(false);
    return {};
  }
  if (!d_.os) return {};
  const std::string target = channelTarget(name);
  if (!d_.os->credRead(target)) return {};  // nothing stored: nothing to forget
  return d_.os->credDelete(target);
}

void Channels::emailBare(bool bare) {
  if (!d_.settings) return;
  d_.settings->update([bare](Settings& s) { s.EmailBare = bare; });
  if (d_.settingsChanged) d_.settingsChanged();
}

}  // namespace tw
