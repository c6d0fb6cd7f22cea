/* The floor under the program's memory: the least a WebKitGTK window can
   cost on this machine. One undecorated window (1920 x 90 unless WIDTH and
   HEIGHT say otherwise) shows a page (the file given, else three still lines
   of quotes), drawn in software and with software GL kept out of this
   process exactly as the program keeps it out (GTK's GL off, EGL without a
   vendor while GTK opens the display). Runs until it is ended.
   Usage: bench_bare_webkit_window [page.html] */
#include <dlfcn.h>
#include <stdlib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char kLines[] =
    "<!doctype html><html><body style='margin:0;background:#0b0e11;color:#eaecef;"
    "font:13px monospace;overflow:hidden'>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>MAJORS BTC 97,120.5 +1.2% ETH 3,410.2 -0.4% "
    "SOL 182.3 +3.1% XRP 2.41 +0.8% BNB 690.1 -1.0% DOGE 0.412 +5.2% ADA 1.05 +0.3% LINK 23.4 -2.2%</div>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>SECOND ETH 3,410.2 -0.4% AVAX 48.2 +2.0% "
    "DOT 9.81 -0.7% LINK 23.4 -2.2% SOL 182.3 +3.1% XRP 2.41 +0.8%</div>"
    "<div style='height:30px;line-height:30px;white-space:nowrap'>THIRD DOGE 0.412 +5.2% ADA 1.05 +0.3% "
    "SOL 182.3 +3.1% BTC 97,120.5 +1.2% BNB 690.1 -1.0%</div></body></html>";

static int size_from(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && atoi(v) > 0 ? atoi(v) : fallback;
}

int main(int argc, char** argv) {
  setenv("GDK_GL", "disable", 0);
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 0);
  gtk_init(&argc, &argv);
  /* EGL reads its vendor list at its first call: made now, with none. */
  void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (egl) {
    const char* (*query)(void*, int) = (const char* (*)(void*, int))dlsym(egl, "eglQueryString");
    if (query) (void)query(NULL, 0x3055);
    dlclose(egl);
  }
  unsetenv("GDK_GL");
  unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), size_from("WIDTH", 1920), size_from("HEIGHT", 90));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  if (argc > 1) {
    gchar* uri = g_filename_to_uri(argv[1], NULL, NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kLines, NULL);
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
