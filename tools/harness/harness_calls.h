#pragma once
// The harness's own operations, bound beside the program's so that browser
// tests can script the fake machine through the same bridge:
//   harness.cursor(x, y)                    the cursor's position
//   harness.button(down)                    the left mouse button
//   harness.foreground(pid, class, [L,T,R,B])  the foreground window; no arguments clears it
//   harness.monitors(LIST)                  the monitors, as --monitors takes them
//   harness.recorded()                      what the fake platform recorded
//   harness.emit(event, data[, window])     sends an event as the back end would
//   harness.tray(idOrLabel)                 clicks a tray menu item
//   harness.shortcut(combination)           presses a registered global shortcut
//   harness.secondLaunch()                  launches the program a second time
//   harness.openDialog(path)                the next open-file dialog's answer; null cancels it
//   harness.topWindows([{handle, pid, title, owner, visible}, ...])  other programs' windows, front to back
//   harness.processImage(pid, path)         the executable of a process
//   harness.skipTime(ms)                    moves the wall clock ahead
//   harness.price(coin, price[, open])      a coin's price as its stream would set it
#include <functional>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "platform/json.h"
#include "platform/registry.h"

namespace tw {
class Feed;
}

namespace tw::harness {

void bindHarnessCalls(Registry& registry, fake::FakeShell& shell, fake::FakeDesktop& desktop);

class SkippingClock;

// harness.skipTime on the harness's clock, and harness.price on the quote
// store that feed gives at call time.
void bindHarnessMarket(Registry& registry, SkippingClock& clock, std::function<Feed*()> feed);

// Windows with their bounds and visibility, monitors with their work areas,
// notifications, clipboard, opened addresses and folders, started programs,
// activated windows, open-file dialogs, tray, shortcuts and start at sign-in.
Json recorded(fake::FakeShell& shell, fake::FakeDesktop& desktop);

}  // namespace tw::harness
