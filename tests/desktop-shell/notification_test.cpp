// Desktop notifications go to the session's notification server; a
// notification with the same id replaces the one shown before.
#include <gio/gio.h>

#include <atomic>

#include "shell_fixture.h"

namespace tw::test {
namespace {

const char* kServerXml = R"(<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

// A notification server of the test's own on the session bus.
struct FakeServer {
  struct Shown {
    std::string app, summary, body;
    guint32 replaces = 0, id = 0;
  };
  std::mutex m;
  std::vector<Shown> shown;
  guint32 next = 0;
  bool markup = false;  // advertises "body-markup"

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* call, gpointer self) {
    (void)self;
    FakeServer* s = current().load();
    if (!s) {
      g_dbus_method_invocation_return_value(call, nullptr);
      return;
    }
    std::string name = method;
    if (name == "Notify") {
      const gchar *app, *icon, *summary, *body;
      guint32 replaces = 0;
      g_variant_get_child(params, 0, "&s", &app);
      g_variant_get_child(params, 1, "u", &replaces);
      g_variant_get_child(params, 2, "&s", &icon);
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      std::lock_guard lock(s->m);
      guint32 id = replaces ? replaces : ++s->next;
      s->shown.push_back({app, summary, body, replaces, id});
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", id));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "fake", "tickwell", "1", "1.2"));
    } else if (name == "GetCapabilities") {
      std::lock_guard lock(s->m);
      const gchar* caps[] = {"body", s->markup ? "body-markup" : nullptr, nullptr};
      g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else {
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }

  // The server that answers: the name and object stay registered for the
  // life of the process, so a later test's server takes over the calls.
  static std::atomic<FakeServer*>& current() {
    static std::atomic<FakeServer*> server{nullptr};
    return server;
  }
  ~FakeServer() {
    FakeServer* self = this;
    current().compare_exchange_strong(self, nullptr);
  }

  bool start() {
    static bool registered = false;
    current() = this;
    if (registered) return true;
    registered = true;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
    guint reg = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                                  &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(info);
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    guint32 answer = 0;
    if (r) {
      g_variant_get(r, "(u)", &answer);
      g_variant_unref(r);
    }
    bool ok = reg != 0 && answer == 1;  // 1: the primary owner
    // The connection stays open (not unreferenced): closing it would give
    // the name up.
    return ok;
  }
};

using NotificationTest = ShellTest;

TEST_F(NotificationTest, ShownThroughTheServerAndReplacedBySameId) {
  FakeServer server;
  runShell([&] {
    bool started = false;
    // Registered from the UI thread, so the server answers on its loop.
    shell->runOnUi([&] { started = server.start(); });
    ASSERT_TRUE(started);
    auto first = shell->notify("alert-1", "BTC", "above 100 000");
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(shell->notify("alert-2", "ETH", "below 3 000").ok());
    ASSERT_TRUE(shell->notify("alert-1", "BTC", "above 101 000").ok());
    std::lock_guard lock(server.m);
    ASSERT_EQ(server.shown.size(), 3u);
    EXPECT_EQ(server.shown[0].app, "Tickwell");
    EXPECT_EQ(server.shown[0].summary, "BTC");
    EXPECT_EQ(server.shown[0].body, "above 100 000");
    EXPECT_EQ(server.shown[1].replaces, 0u);
    EXPECT_EQ(server.shown[2].replaces, server.shown[0].id) << "the same id should replace the shown notification";
    EXPECT_EQ(server.shown[2].body, "above 101 000");
  });
}

// A symbol or deck name with "<" or "&" in it: a server that reads markup in
// bodies gets it escaped, one that shows bodies as text gets it as it is;
// the summary is text for every server.
TEST_F(NotificationTest, OutsideTextIsNeverTakenForMarkup) {
  FakeServer server;
  runShell([&] {
    bool started = false;
    shell->runOnUi([&] { started = server.start(); });
    ASSERT_TRUE(started);
    const std::string title = "Tickwell \xC2\xB7 <b>A&B</b>";
    const std::string body = "<b>A&B</b> crossed above 1 \xC2\xB7 now 2 (+0.00%) \xC2\xB7 R&D <i>deck</i>";
    {
      std::lock_guard lock(server.m);
      server.markup = true;
    }
    ASSERT_TRUE(shell->notify("m-1", title, body).ok());
    {
      std::lock_guard lock(server.m);
      server.markup = false;
    }
    ASSERT_TRUE(shell->notify("m-2", title, body).ok());
    std::lock_guard lock(server.m);
    ASSERT_EQ(server.shown.size(), 2u);
    EXPECT_EQ(server.shown[0].summary, title);
    EXPECT_EQ(server.shown[0].body,
              "&lt;b&gt;A&amp;B&lt;/b&gt; crossed above 1 \xC2\xB7 now 2 (+0.00%) \xC2\xB7 R&amp;D &lt;i&gt;deck&lt;/i&gt;");
    EXPECT_EQ(server.shown[1].summary, title);
    EXPECT_EQ(server.shown[1].body, body);
  });
}

}  // namespace
}  // namespace tw::test
