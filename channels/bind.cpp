#include "channels/bind.h"

#include "channels/channels.h"

namespace tw {

namespace {
const char* const kNotReady = "Tickwell is still starting.";
}

void bindChannels(Registry& r, std::function<Channels*()> channels) {
  r.bindFn("Channels", [channels]() -> Result<Json> {
    Channels* ch = channels();
    if (!ch) return fail(kNotReady);
    Json out = Json::array();
    for (const ChannelInfo& info : ch->list()) out.push_back(info);
    return out;
  });
  r.bindWaiting("ChannelSet", [channels](std::string name, std::string a, std::string b) -> Result<void> {
    Channels* ch = channels();
    if (!ch) return fail(kNotReady);
    return ch->set(name, a, b);
  });
  r.bindWaiting("ChannelTest", [channels](std::string name) -> Result<void> {
    Channels* ch = channels();
    if (!ch) return fail(kNotReady);
    return ch->test(name);
  });
  r.bindFn("ChannelRemove", [channels](std::string name) -> Result<void> {
    Channels* ch = channels();
    if (!ch) return fail(kNotReady);
    return ch->remove(name);
  });
  r.bindFn("EmailBare", [channels](bool bare) -> Result<void> {
    Channels* ch = channels();
    if (!ch) return fail(kNotReady);
    ch->emailBare(bare);
    return {};
  });
}

}  // namespace tw
