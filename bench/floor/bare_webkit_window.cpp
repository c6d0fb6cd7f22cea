// The floor under the program's memory: the least a WebKitGTK window costs
// on this machine. One undecorated 1920 x 90 window shows three still lines
// of quotes, drawn as the program draws its pages: the same rendering
// choice, and software GL kept out of this process by the shell's own calls.
// Runs until it is ended.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/render_choice.h"

namespace {

constexpr const char* kLines =
    "<!doctype html><html><body style='margin:0;background:#0b0e11;color:#eaecef;"
    "font:13px monospace;overflow:hidden'>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>MAJORS BTC 97,120.5 +1.2% ETH 3,410.2 -0.4% "
    "SOL 182.3 +3.1% XRP 2.41 +0.8% BNB 690.1 -1.0% DOGE 0.412 +5.2% ADA 1.05 +0.3% LINK 23.4 -2.2%</div>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>SECOND ETH 3,410.2 -0.4% AVAX 48.2 +2.0% "
    "DOT 9.81 -0.7% LINK 23.4 -2.2% SOL 182.3 +3.1% XRP 2.41 +0.8%</div>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>THIRD DOGE 0.412 +5.2% ADA 1.05 +0.3% "
    "SOL 182.3 +3.1% BTC 97,120.5 +1.2% BNB 690.1 -1.0%</div></body></html>";

}  // namespace

int main(int argc, char** argv) {
  using namespace tw::linux_shell;
  keepSoftwareGLOut();
  gtk_init(&argc, &argv);
  endKeepingSoftwareGLOut();
  const bool gpu = renderChoice().gpu;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 90);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(
      settings, gpu ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, gpu);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kLines, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
