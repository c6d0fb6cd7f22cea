#include "broker/brokers.h"
#include "platform/json.h"

#include <charconv>

#include <fmt/format.h>

#include "base/unicode_space.h"

namespace tw {
namespace {

// The stock a new key is tried with: Samsung Electronics.
constexpr const char* kTestCode = "005930";

// The shortest decimal that reads back as v, never with an exponent.
std::string plainDecimal(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : fmt::format("{:f}", v);
}

}  // namespace

std::string connectedText(double price, double chg) {
  return fmt::format("Samsung Electronics {} · {} KRW · {:+.2f}%", kTestCode, plainDecimal(price), chg);
}

std::shared_ptr<KisClient> Brokers::kis() const {
  std::lock_guard lock(mu_);
  return kis_;
}

std::vector<BrokerConn> Brokers::list() const {
  std::lock_guard lock(mu_);
  if (!kis_) return {};
  return {BrokerConn{kKoreaInvestment, kis_->key().Env}};
}

Result<std::string> Brokers::connect(const std::string& name, const std::string& key, const std::string& secret,
                                     const std::string& env) {
  if (name != kKoreaInvestment) return fail(name + " connects in a later version");
  // Pasted from the broker's site, a key often brings a no-break space or
  // a line end along.
  KisKey k{trimUnicodeSpace(key), trimUnicodeSpace(secret), env == "real" ? "real" : "mock"};
  if (k.Key.empty() || k.Secret.empty()) return fail("Enter both the app key and the app secret");

  // A fresh client tries the key: a token (cached for the next run) and one price.
  auto client = std::make_shared<KisClient>(k, deps_);
  auto price = client->domestic(kTestCode);
  if (!price) return fail(price.error());

  auto kept = deps_.creds ? deps_.creds->credWrite(kKisKeyTarget, Json(k).dump())
                          : Result<void>(fail("no credential store"));
  if (!kept) return fail("the key works, but Windows did not keep it: " + kept.error());
  {
    std::lock_guard lock(mu_);
    kis_ = std::move(client);
  }
  if (onChange) onChange();
  return connectedText(price->price, price->chg);
}

void Brokers::remove(const std::string& name) {
  if (name != kKoreaInvestment) return;
  if (deps_.creds) {
    (void)deps_.creds->credDelete(kKisKeyTarget);
    (void)deps_.creds->credDelete(kKisTokenTarget);
  }
  {
    std::lock_guard lock(mu_);
    kis_.reset();
  }
  if (onChange) onChange();
}

void Brokers::load() {
  if (!deps_.creds) return;
  auto text = deps_.creds->credRead(kKisKeyTarget);
  if (!text) return;
  Json doc = parseJson(*text);
  if (doc.is_discarded()) return;
  KisKey k = doc.get<KisKey>();
  if (k.Key.empty()) return;
  auto client = std::make_shared<KisClient>(std::move(k), deps_);
  std::lock_guard lock(mu_);
  kis_ = std::move(client);
}

std::shared_ptr<Brokers> newBrokers(KisDeps deps) {
  auto br = std::make_shared<Brokers>(std::move(deps));
  br->load();
  return br;
}

}  // namespace tw
