// libFuzzer entry point for the broker client: the token cached in the
// credential store and the broker's answers to the token request and the
// three price calls. Input: the cached token text, then the answers
// (NUL-separated, served in turn; see fuzz_input.h).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "broker/kis_client.h"
#include "fuzz/fuzz_input.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/manual_clock.h"

namespace {

void mustBeFinite(double v) {
  if (!std::isfinite(v)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = tw::fuzz::pieces({reinterpret_cast<const char*>(data), size});
  auto creds = std::make_shared<tw::fake::FakeDesktop>();
  if (!parts[0].empty()) (void)creds->credWrite(tw::kKisTokenTarget, std::string(parts[0]));
  auto http = std::make_shared<tw::fuzz::ScriptedHttp>(
      std::vector<std::string_view>(parts.begin() + 1, parts.end()));
  tw::KisDeps deps;
  deps.newHttp = [http] { return http; };
  deps.clock = std::make_shared<tw::fake::ManualClock>();
  deps.creds = creds;
  deps.realHost = "http://127.0.0.1:1";
  deps.mockHost = "http://127.0.0.1:2";
  tw::KisClient client(tw::KisKey{"key", "secret", "real"}, deps);

  if (auto p = client.domestic("005930")) {
    mustBeFinite(p->price);
    mustBeFinite(p->chg);
  }
  if (auto q = client.domesticFull("000660")) {
    for (double v : {q->Price, q->Chg, q->High, q->Low, q->Open, q->Vol}) mustBeFinite(v);
  }
  if (auto o = client.overseas("NYSE", "IBM")) {
    for (double v : {o->last, o->chg, o->base, o->vol}) mustBeFinite(v);
  }
  // The stored records read back from any text.
  auto doc = tw::parseJson(parts[0]);
  if (!doc.is_discarded()) {
    try {
      (void)doc.get<tw::KisTok>();
      (void)doc.get<tw::KisKey>();
    } catch (const tw::Json::exception&) {
      // A record of the wrong shape is refused by its reader; the client
      // above must not let that escape, which is what this target checks.
    }
  }
  return 0;
}
