// A stand-in for the user's trading program in the desktop tests: one
// top-level window with a title and its process id, which, each time it gets
// the keyboard focus, reads the clipboard's text as a paste would and appends
// it as a line to the file named by TICKWELL_TEST_HTS_LOG. It takes no
// arguments (the hand-off passes none) and ends on its own after two minutes,
// when its window is closed, or when the display goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

void setTitle(Display* d, ::Window w, const std::string& title) {
  XStoreName(d, w, title.c_str());
  XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

std::string readText(Display* d, ::Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return out;
}

}  // namespace

int main() {
  const char* logPath = std::getenv("TICKWELL_TEST_HTS_LOG");
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  ::Window root = DefaultRootWindow(d);
  ::Window w = XCreateSimpleWindow(d, root, 200, 150, 480, 320, 0, 0, WhitePixel(d, DefaultScreen(d)));
  setTitle(d, w, "Test trading program");
  long pid = static_cast<long>(getpid());
  XChangeProperty(d, w, atom(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XClassHint cls{const_cast<char*>("trading-program"), const_cast<char*>("TradingProgram")};
  XSetClassHint(d, w, &cls);
  Atom deleteWindow = atom(d, "WM_DELETE_WINDOW");
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XSelectInput(d, w, FocusChangeMask | StructureNotifyMask | PropertyChangeMask);
  XMapWindow(d, w);
  XFlush(d);

  const Atom clipboard = atom(d, "CLIPBOARD"), utf8 = atom(d, "UTF8_STRING"), paste = atom(d, "TW_PASTE");
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < end) {
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, 200) > 0 && (p.revents & (POLLHUP | POLLERR))) return 0;
      if (XPending(d) == 0) continue;  // also reads the connection: ends the process when the display is gone
    }
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == FocusIn && ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyPointer) {
      XConvertSelection(d, clipboard, utf8, paste, w, CurrentTime);
      XFlush(d);
    } else if (ev.type == SelectionNotify && ev.xselection.property != None) {
      std::string text = readText(d, w, ev.xselection.property);
      if (logPath) std::ofstream(logPath, std::ios::app) << text << "\n";
    } else if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow) {
      break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
