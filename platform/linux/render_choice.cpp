#include "platform/linux/render_choice.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace tw::linux_shell {
namespace {

// The first render node this process may open for drawing.
std::string usableRenderNode() {
  for (int n = 128; n < 192; ++n) {
    std::string path = "/dev/dri/renderD" + std::to_string(n);
    if (::access(path.c_str(), R_OK | W_OK) == 0) return path;
  }
  return "";
}

// The direct-rendering extension the X server offers ("DRI3", "DRI2"), or
// "" when it offers none: then every GL context would be software.
std::string directRendering(Display* x) {
  int opcode = 0, event = 0, error = 0;
  for (const char* ext : {"DRI3", "DRI2"})
    if (XQueryExtension(x, ext, &opcode, &event, &error)) return ext;
  return "";
}

std::string directRendering() {
  GdkDisplay* display = gdk_display_get_default();
  if (display) return GDK_IS_X11_DISPLAY(display) ? directRendering(gdk_x11_display_get_xdisplay(display)) : "";
  // Before GTK opened the display: the display GTK will open.
  Display* x = XOpenDisplay(nullptr);
  if (!x) return "";
  std::string dri = directRendering(x);
  XCloseDisplay(x);
  return dri;
}

// Asked without loading any GL driver: a probe that made a GL context would
// itself map the driver (software GL included) into the process for good.
RenderChoice probe() {
  if (const char* forced = std::getenv("TICKWELL_GPU"); forced && *forced) {
    bool on = std::string_view(forced) != "0";
    return {on, std::string("TICKWELL_GPU=") + forced};
  }
  std::string dri = directRendering();
  if (dri.empty()) return {false, "the display offers no direct rendering"};
  std::string node = usableRenderNode();
  if (node.empty()) return {false, dri + " offered, but no render node in /dev/dri can be opened"};
  return {true, dri + ", " + node};
}

}  // namespace

const RenderChoice& renderChoice() {
  static const RenderChoice choice = probe();
  return choice;
}

namespace {

// The variables keepSoftwareGLOut set, to be unset again.
std::vector<const char*> gKeptOut;

}  // namespace

void keepSoftwareGLOut() {
  if (renderChoice().gpu) return;
  // A variable the user set stays as it is.
  auto set = [](const char* name, const char* value) {
    if (std::getenv(name)) return;
    ::setenv(name, value, 0);
    gKeptOut.push_back(name);
  };
  // GTK: no GL visuals, no GL contexts of its own.
  set("GDK_GL", "disable");
  // EGL (libglvnd): no vendor library, so no driver to load.
  set("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null");
}

void endKeepingSoftwareGLOut() {
  if (gKeptOut.empty()) return;
  // EGL reads its vendor list once, at its first call: made here, with none.
  // WebKit's own probe later finds no driver and draws without one.
  if (void* egl = ::dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    using QueryString = const char* (*)(void*, int);
    constexpr int kEglExtensions = 0x3055;
    if (auto query = reinterpret_cast<QueryString>(::dlsym(egl, "eglQueryString"))) (void)query(nullptr, kEglExtensions);
    ::dlclose(egl);
  }
  for (const char* name : gKeptOut) ::unsetenv(name);
  gKeptOut.clear();
}

std::string renderChoiceLine(const RenderChoice& choice) {
  return std::string("pages drawn ") + (choice.gpu ? "with the GPU" : "in software") + " (" + choice.reason + ")";
}

}  // namespace tw::linux_shell
