#pragma once
// How WebKit draws the pages: with the GPU where the display offers one it
// can use, in software elsewhere (a virtual display such as Xvfb, a remote
// display, a machine without a GPU driver).
#include <string>

namespace tw::linux_shell {

struct RenderChoice {
  bool gpu = false;
  // Why, for the log: what the display offered.
  std::string reason;
};

// Decided once, at the first call, from the X display (GDK's once it is open,
// a short connection of its own before) and the render nodes in /dev/dri.
// TICKWELL_GPU=1 or 0 overrides the probe.
const RenderChoice& renderChoice();

// Where the pages are drawn in software, this process only shows the frames
// the web process drew; yet GTK (choosing GL visuals when it opens the
// display) and WebKit (probing EGL for its buffers) would each load the
// software GL driver here, its code generator and its worker threads. Call
// before gtk_init, while the process has a single thread: it tells both to
// leave GL alone. Nothing where the GPU draws.
void keepSoftwareGLOut();

// Call right after gtk_init: settles what this process's EGL may use (no
// driver), then gives the environment back as it was, so the web processes
// started later still find theirs (they draw with it).
void endKeepingSoftwareGLOut();

// The log line that states the choice.
std::string renderChoiceLine(const RenderChoice& choice);

}  // namespace tw::linux_shell
