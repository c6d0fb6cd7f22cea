// Sleep and wake come from logind's PrepareForSleep signal on the system
// bus. Here a stand-in for logind sends it on a private bus that the shell
// takes for the system bus.
#include <gio/gio.h>

#include <atomic>
#include <thread>

#include "shell_fixture.h"

namespace tw::test {
namespace {

class PowerTest : public ShellTest {
 protected:
  void SetUp() override {
    const char* session = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session) GTEST_SKIP() << "needs a D-Bus session (run under scripts/headless.sh)";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    ShellTest::SetUp();
  }
};

void sendPrepareForSleep(GDBusConnection* bus, bool sleeping) {
  g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

TEST_F(PowerTest, SuspendAndResumeReachTheHooks) {
  std::atomic<int> suspends{0}, resumes{0};
  std::atomic<bool> onUi{true};
  options.onSuspend = [&] {
    onUi = onUi && shell->onUiThread();
    ++suspends;
  };
  options.onResume = [&] {
    onUi = onUi && shell->onUiThread();
    ++resumes;
  };
  runShell([&] {
    // "logind": a connection of its own that owns the name and signals.
    GDBusConnection* logind = g_dbus_connection_new_for_address_sync(
        getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(logind, nullptr);
    GVariant* r = g_dbus_connection_call_sync(logind, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.login1", 4u),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
    // The shell subscribes once its bus connection is up; until then signals pass unseen.
    EXPECT_TRUE(waitFor([&] {
      sendPrepareForSleep(logind, true);
      return waitFor([&] { return suspends > 0; }, std::chrono::milliseconds(100));
    }));
    int before = suspends;
    sendPrepareForSleep(logind, false);
    EXPECT_TRUE(waitFor([&] { return resumes == 1; }));
    EXPECT_EQ(suspends, before) << "waking is no sleep";
    g_object_unref(logind);
  });
  EXPECT_TRUE(onUi);
}

}  // namespace
}  // namespace tw::test
