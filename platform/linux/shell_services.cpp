// The shell's small services: notifications, file dialogs, the clipboard,
// the browser, the file manager and start at sign-in.
#include <libnotify/notify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/linux/autostart.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/spawn.h"

namespace tw::linux_shell {

bool isProgramFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Result<void> LinuxShell::setAutostart(bool on) {
  return on ? enableAutostart(autostartName_, options_.description.empty() ? autostartName_ : options_.description)
            : disableAutostart(autostartName_);
}

bool LinuxShell::autostartEnabled() { return autostartOn(autostartName_); }

namespace {

// The body as the notification server takes it: escaped for one that reads
// markup in bodies ("body-markup"), as it is for one that shows it as text.
std::string bodyForServer(const std::string& body) {
  bool markup = false;
  GList* caps = notify_get_server_caps();
  for (GList* c = caps; c; c = c->next)
    if (c->data && std::string_view(static_cast<const char*>(c->data)) == "body-markup") markup = true;
  g_list_free_full(caps, g_free);
  if (!markup) return body;
  gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
  std::string out = escaped ? escaped : "";
  g_free(escaped);
  return out;
}

}  // namespace

Result<void> LinuxShell::notify(const std::string& id, const std::string& title, const std::string& body) {
  std::lock_guard lock(notifyM_);
  if (!notify_is_initted() && !notify_init(options_.name.empty() ? "Tickwell" : options_.name.c_str()))
    return fail("notifications are not available");
  // The body is shown as markup by servers that read it so: symbols and deck
  // names with "<" or "&" in them must stay text. The summary is plain text
  // for every server.
  const std::string shown = bodyForServer(body);
  // A notification with the same id replaces the one shown before. Only the
  // latest few are kept for that: a program that runs for weeks fires many.
  NotifyNotification*& n = notifications_[id];
  if (n) {
    notify_notification_update(n, title.c_str(), shown.c_str(), nullptr);
  } else {
    n = notify_notification_new(title.c_str(), shown.c_str(), nullptr);
    notificationOrder_.push_back(id);
    while (notificationOrder_.size() > kKeptNotifications) {
      auto oldest = notifications_.find(notificationOrder_.front());
      if (oldest != notifications_.end()) {
        g_object_unref(oldest->second);
        notifications_.erase(oldest);
      }
      notificationOrder_.pop_front();
    }
  }
  GError* error = nullptr;
  if (!notify_notification_show(n, &error)) {
    std::string text = "cannot show the notification";
    if (error) {
      text += std::string(": ") + error->message;
      g_error_free(error);
    }
    return fail(text);
  }
  return {};
}

namespace {

gboolean isProgramInfo(const GtkFileFilterInfo* info, gpointer) {
  return info->filename && isProgramFile(info->filename);
}

GtkFileFilter* makeFilter(const FileFilter& f) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, f.name.c_str());
  if (f.programs)
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, isProgramInfo, nullptr, nullptr);
  else
    for (auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
  return filter;
}

std::optional<std::string> runChooser(GtkWidget* dialog) {
  std::optional<std::string> out;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      out = path;
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return out;
}

}  // namespace

std::optional<std::string> LinuxShell::openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) {
  std::optional<std::string> out;
  runOnUi([&] {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    for (auto& f : filters) gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), makeFilter(f));
    out = runChooser(dialog);
  });
  return out;
}

Result<std::optional<std::string>> LinuxShell::saveFileDialog(const std::string& proposedName,
                                                              const FileFilter& filter) {
  Result<std::optional<std::string>> out = fail("the save dialog could not be shown");
  runOnUi([&] {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Save", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, proposedName.c_str());
    if (!filter.patterns.empty()) gtk_file_chooser_add_filter(chooser, makeFilter(filter));
    const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gchar* path = accepted ? gtk_file_chooser_get_filename(chooser) : nullptr;
    if (!accepted)
      out = std::optional<std::string>();
    else if (!path)  // a place without a local path, such as a remote folder
      out = fail("the chosen place is not a folder on this computer");
    else
      out = std::optional<std::string>(path);
    g_free(path);
    gtk_widget_destroy(dialog);
  });
  return out;
}

void LinuxShell::setClipboard(const std::string& text) {
  runOnUi([&] {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    gtk_clipboard_store(clipboard);  // a clipboard manager keeps it after we end
  });
}

Result<void> LinuxShell::openURL(const std::string& url) {
  if (!isWebAddress(url)) return fail("only web addresses (http, https) can be opened");
  // Started directly with the address as one argument: no shell reads it.
  auto r = spawnDetached("xdg-open", {url});
  if (!r) r = spawnDetached("gio", {"open", url});
  return r;
}

Result<void> LinuxShell::openFolder(const std::string& path) {
  // The desktop's own choice of file manager, the XDG way. An absolute path
  // can never be read as an option of the opener.
  std::error_code ec;
  std::string folder = std::filesystem::absolute(path, ec).string();
  if (ec || folder.empty()) return fail("cannot open " + path);
  auto r = spawnDetached("xdg-open", {folder});
  if (!r) r = spawnDetached("gio", {"open", folder});
  return r;
}

}  // namespace tw::linux_shell
