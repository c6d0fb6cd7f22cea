// The channels' pure forms: which channel a delivery choice names, the stored
// configuration, the listed hints, the address checks, the bodies each
// service receives and the e-mail texts.
#include <gtest/gtest.h>

#include "channels/address.h"
#include "channels/channel_config.h"
#include "channels/messages.h"
#include "platform/http_status.h"

namespace tw {
namespace {

// The match starts at the first byte, so the leading space in " Telegram message" and the small t
// in "telegram message" both give no channel. What follows the channel's word is ignored, but the
// word must be whole: "Tele" names nothing. An empty result means no channel.
TEST(ChannelOf, FirstMatchingPrefixCaseSensitive) {
  struct {
    const char* choice;
    const char* channel;
  } cases[] = {
      {"Telegram message", "telegram"},
      {"Telegram", "telegram"},
      {"Discord message", "discord"},
      {"Slack message", "slack"},
      {"Webhook (my server)", "webhook"},
      {"Webhook", "webhook"},
      {"Email message", "email"},
      {"Email", "email"},
      {"telegram message", ""},
      {"WhatsApp message", ""},
      {"Desktop notification", ""},
      {"On the bar only", ""},
      {"Toast + sound", ""},
      {" Telegram message", ""},
      {"", ""},
      {"Tele", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(channelOf(c.choice), c.channel) << c.choice;
}

TEST(ChannelConfig, StoredFormAndWhatCountsAsIt) {
  EXPECT_EQ(channelTarget("discord"), "Tickwell/channel/discord");
  // Compared as text, so the key order is part of the stored form: a before b.
  EXPECT_EQ(encodeChannelCfg({"123:abc", "42"}), R"({"a":"123:abc","b":"42"})");
  // A missing key and a null both read as an empty string, and the entry still counts as a
  // configuration. A value of another type, such as the number 5, rejects the whole entry, as do
  // an array and text that isn't JSON.
  struct {
    const char* stored;
    bool parses;
    const char* a;
    const char* b;
  } cases[] = {
      {R"({"a":"123:abc","b":"42"})", true, "123:abc", "42"},
      {R"({"a":"https://x.example/h"})", true, "https://x.example/h", ""},
      {R"({"b":"42"})", true, "", "42"},
      {R"({"a":null,"b":null})", true, "", ""},
      {R"({"a":5})", false, "", ""},
      {R"(["a","b"])", false, "", ""},
      {"not json", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    auto cfg = parseChannelCfg(c.stored);
    // Presence is compared before the skip below, so a row that should parse but doesn't fails
    // here instead of being passed over.
    ASSERT_EQ(cfg.has_value(), c.parses) << c.stored;
    if (!cfg) continue;
    EXPECT_EQ(cfg->a, c.a) << c.stored;
    EXPECT_EQ(cfg->b, c.b) << c.stored;
  }
}

// Past 14 bytes a hint becomes an ellipsis and its last 10 bytes. For Telegram the hint is made
// from b, with "chat " counted in the length: "chat 123456789" is 5 + 9 = 14 and stays whole,
// while "chat -1001234567890" is 19 and loses its prefix too. The other rows use a.
TEST(ChannelConfig, HintsShortenPastFourteenBytes) {
  const std::string ellipsis = "\xE2\x80\xA6";
  // A Slack address of 60 characters.
  const std::string slack = "https://hooks.slack.com/services/T0001/B0001/abcde0123456789";
  ASSERT_EQ(slack.size(), 60u);
  struct {
    const char* name;
    ChannelCfg cfg;
    std::string hint;
  } cases[] = {
      {"telegram", {"123:abc", "42"}, "chat 42"},
      {"telegram", {"123:abc", "123456789"}, "chat 123456789"},  // 14 bytes: whole
      {"telegram", {"123:abc", "-1001234567890"}, ellipsis + "1234567890"},
      {"slack", {slack, ""}, ellipsis + "0123456789"},
      {"webhook", {"https://a.io/xy", ""}, ellipsis + "://a.io/xy"},  // 15 bytes
      {"webhook", {"https://a.io/x", ""}, "https://a.io/x"},
      {"discord", {"https://discord.com/api/webhooks/1/SECRETTOKEN", ""}, ellipsis + "ECRETTOKEN"},
  };
  for (const auto& c : cases) EXPECT_EQ(channelHint(c.name, c.cfg), c.hint) << c.name << " " << c.cfg.a;
}

TEST(ChannelAddress, HttpsOrLoopbackOnlyWhenAllowed) {
  struct {
    const char* url;
    bool plainLoopback;
    bool ok;
  } cases[] = {
      {"https://discord.com/api/webhooks/1/x", false, true},
      {"https://discord.com/api/webhooks/1/x", true, true},
      {"http://discord.com/api/webhooks/1/x", false, false},
      {"http://discord.com/api/webhooks/1/x", true, false},
      {"HTTPS://discord.com/api/webhooks/1/x", false, false},
      {"http://127.0.0.1:8080/hook", false, false},
      {"http://127.0.0.1:8080/hook", true, true},
      {"http://localhost:8080/hook", true, true},
      {"http://[::1]:8080/hook", true, true},
      {"http://127.0.0.1@evil.example/hook", true, false},
      {"http://127.0.0.1.evil.example/hook", true, false},
      {"http://127.0.0.2/hook", true, false},
      {"ftp://127.0.0.1/hook", true, false},
      {"discord.com/api/webhooks/1/x", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(secureAddress(c.url, c.plainLoopback), c.ok) << c.url;
}

TEST(ChannelAddress, HostName) {
  EXPECT_EQ(hostOf("https://api.tickwell.app"), "api.tickwell.app");
  EXPECT_EQ(hostOf("https://api.tickwell.app:8443/x?y"), "api.tickwell.app");
  EXPECT_EQ(hostOf("http://127.0.0.1:4567"), "127.0.0.1");
  // User info has a colon of its own, so it must be dropped before the port is looked for; cutting
  // at the first colon would give "user".
  EXPECT_EQ(hostOf("http://user:pw@host.example/x"), "host.example");
  // The brackets mark where an IPv6 host ends, since its own colons look like a port's. They are
  // not part of the result.
  EXPECT_EQ(hostOf("http://[::1]:80/"), "::1");
  // Without a scheme there is no host to name, and the result is empty.
  EXPECT_EQ(hostOf("nonsense"), "");
}

Fired record() {
  Fired f;
  f.Time = "2027-01-15T12:00:00+09:00";
  f.Key = "1|BTC|up|90000";
  f.Line = 2;
  f.Mk = "CR";
  f.Ccy = "USD";
  f.Deck = "Majors";
  f.Sym = "BTC";
  f.Price = 90012;
  f.Chg = 2.31;
  f.Cond = "up";
  f.Value = 90000;
  f.Grade = 3;
  f.Text = "BTC crossed above 90000 \xC2\xB7 now 90012 (+2.31%) \xC2\xB7 Majors";
  f.Ch = "Telegram message";
  return f;
}

TEST(ChannelMessages, EachServiceGetsItsOwnForm) {
  const Fired f = record();
  const std::string bell = "\xF0\x9F\x94\x94 ";
  struct {
    const char* name;
    ChannelCfg cfg;
    std::string url;
    std::string body;
  } cases[] = {
      {"telegram",
       {"123456:AbC-dE_f", "42"},
       "https://api.telegram.org/bot123456:AbC-dE_f/sendMessage",
       R"({"chat_id":"42","text":")" + bell + f.Text + R"("})"},
      {"discord",
       {"https://discord.com/api/webhooks/1/t", ""},
       "https://discord.com/api/webhooks/1/t",
       R"({"content":")" + bell + f.Text + R"(","allowed_mentions":{"parse":[]}})"},
      {"slack",
       {"https://hooks.slack.com/services/T/B/x", ""},
       "https://hooks.slack.com/services/T/B/x",
       R"({"text":")" + bell + f.Text + R"("})"},
      {"webhook", {"https://me.example/in", ""}, "https://me.example/in", Json(f).dump()},
  };
  for (const auto& c : cases) {
    // The base ends in a slash here, yet the expected Telegram address has a single one before
    // "bot". Other tests pass the base without it.
    auto out = messageFor(c.name, c.cfg, f, "https://api.telegram.org/");
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->url, c.url) << c.name;
    // The whole serialized body is compared, so an extra field or a changed key order fails. The
    // webhook row expects the record itself, with no bell added.
    EXPECT_EQ(out->body.dump(), c.body) << c.name;
  }
  // E-mail has no message here even with a configuration filled in; its texts come from emailText.
  EXPECT_FALSE(messageFor("email", {"x", ""}, f, "https://api.telegram.org"));
  EXPECT_FALSE(messageFor("whatsapp", {"https://x.example", ""}, f, "https://api.telegram.org"));
}

// Symbols and deck names come from decks others share: whatever they hold
// reaches the chat as text, pinging nobody.
TEST(ChannelMessages, MentionsAndMarkupInOutsideTextStayText) {
  Fired f = record();
  // Mixes Discord's and Slack's mention forms with HTML tags and a bare ampersand, so one text
  // exercises the three services.
  f.Text = "@everyone <!channel> <@U42> crossed above 1 & <b>x</b> \xC2\xB7 @here";
  const std::string bell = "\xF0\x9F\x94\x94 ";
  auto discord = messageFor("discord", {"https://discord.com/api/webhooks/1/t", ""}, f, "");
  ASSERT_TRUE(discord);
  EXPECT_EQ(discord->body["content"], bell + f.Text) << "Discord's text is left as it is";
  // With the text unchanged, this empty list is what keeps Discord from turning @everyone into a
  // ping.
  EXPECT_EQ(discord->body["allowed_mentions"].dump(), R"({"parse":[]})");
  auto slack = messageFor("slack", {"https://hooks.slack.com/services/T/B/x", ""}, f, "");
  ASSERT_TRUE(slack);
  // Slack's control characters &, < and > are escaped once each. Escaping & after the brackets
  // would turn "&lt;" into "&amp;lt;".
  EXPECT_EQ(slack->body["text"],
            bell + "@everyone &lt;!channel&gt; &lt;@U42&gt; crossed above 1 &amp; &lt;b&gt;x&lt;/b&gt; \xC2\xB7 @here");
  auto telegram = messageFor("telegram", {"1:a", "42"}, f, "https://api.telegram.org");
  ASSERT_TRUE(telegram);
  EXPECT_EQ(telegram->body["text"], bell + f.Text) << "Telegram reads plain text without a parse mode";
  EXPECT_FALSE(telegram->body.contains("parse_mode"));
}

TEST(ChannelMessages, TelegramTokenStaysOneSegmentOfThePath) {
  // The token holds characters that would end or split the path segment: / ? # and a space. The
  // percent sign is encoded too, as %25, so it can't be read as the start of an escape. Colon and
  // dots stay as they are.
  auto out = messageFor("telegram", {"1:a/../../other?x#y %", "42"}, record(), "https://api.telegram.org");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->url, "https://api.telegram.org/bot1:a%2F..%2F..%2Fother%3Fx%23y%20%25/sendMessage");
}

TEST(ChannelMessages, EmailTexts) {
  Fired f = record();
  struct {
    bool bare;
    const char* subject;
    std::string text;
  } cases[] = {
      {false, "Tickwell \xC2\xB7 BTC", "\xF0\x9F\x94\x94 " + f.Text},
      {true, "Tickwell \xC2\xB7 an alert fired", "An alert fired on line 2. Open Tickwell to see which."},
  };
  for (const auto& c : cases) {
    EmailText t = emailText(f, c.bare);
    EXPECT_EQ(t.subject, c.subject);
    EXPECT_EQ(t.text, c.text);
    if (c.bare) {
      EXPECT_EQ(t.subject.find("BTC"), std::string::npos);
      // "9001" is the start of the price 90012 and doesn't occur in the threshold 90000, so this
      // looks for the price alone.
      EXPECT_EQ(t.text.find("9001"), std::string::npos) << "no price leaves the computer";
    }
  }
}

TEST(ChannelMessages, TestRecords) {
  const WallTime now = std::chrono::system_clock::now();
  Fired t = testRecord(now);
  EXPECT_EQ(t.Sym, "TEST");
  EXPECT_EQ(t.Text, "Tickwell test \xE2\x80\x94 alerts will arrive here.");
  EXPECT_FALSE(t.Time.empty());
  // Copies just the three fields a test record fills, so the comparison below fails if another
  // field is set. The time is taken from the record because it depends on the clock.
  Fired blank;
  blank.Time = t.Time;
  blank.Sym = t.Sym;
  blank.Text = t.Text;
  EXPECT_EQ(t, blank) << "all else empty";
  Fired e = emailTestRecord(now);
  EXPECT_EQ(e.Text, "Tickwell test \xE2\x80\x94 email alerts will arrive here.");
  // The bare e-mail names a line, so the e-mail test record needs one, unlike the plain test
  // record above.
  EXPECT_EQ(e.Line, 1);
  EXPECT_EQ(emailText(e, true).text, "An alert fired on line 1. Open Tickwell to see which.");
}

TEST(HttpStatus, StatusLines) {
  EXPECT_EQ(statusLine(404), "404 Not Found");
  EXPECT_EQ(statusLine(429), "429 Too Many Requests");
  EXPECT_EQ(statusLine(500), "500 Internal Server Error");
  // A code with no known phrase gives the number alone, without a trailing space.
  EXPECT_EQ(statusLine(599), "599");
}

}  // namespace
}  // namespace tw
