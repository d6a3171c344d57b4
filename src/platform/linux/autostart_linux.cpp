// Autostart through the XDG autostart folder: $XDG_CONFIG_HOME/autostart/NAME.desktop.
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"
#include "common/strings.h"
#include "common/user_folders.h"
#include "platform/linux/autostart_linux.h"

namespace calventa::platform {

namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

Result<std::string> autostartDir(const Environment& env) {
  auto config = userFoldersFor(env).config;
  if (!config) return config.error().wrap("resolve autostart folder");
  return *config + "/autostart";
}

std::string takeError(GError* err) {
  std::string msg = err && err->message ? err->message : "unknown error";
  if (err) g_error_free(err);
  return msg;
}

// One argument of an Exec line, quoted so that no character of it is read as
// a separator, a field code or anything a shell-like parser would expand.
std::string quoteExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

class XdgAutostart final : public Autostart {
 public:
  explicit XdgAutostart(std::shared_ptr<const Environment> env) : env_(std::move(env)) {}

  Result<bool> IsAutoStartEnabled(const std::string& name) override {
    auto dir = autostartDir(*env_);
    if (!dir) return dir.error();
    std::string path = *dir + "/" + name + ".desktop";
    ReadFailure why = ReadFailure::None;
    auto text = readRegularFile(path, kSmallFileLimit, &why);
    if (!text) {
      if (why == ReadFailure::NotFound) return false;
      return errorf("read autostart entry: %s", text.message().c_str());
    }
    GKeyFile* kf = g_key_file_new();
    GError* err = nullptr;
    if (!g_key_file_load_from_data(kf, text->data(), text->size(), G_KEY_FILE_NONE, &err)) {
      g_key_file_free(kf);
      (void)takeError(err);
      return false;  // an entry that does not parse starts nothing
    }
    bool enabled = true;
    gchar* exec = g_key_file_get_string(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    if (!exec || trimSpace(exec).empty()) enabled = false;
    g_free(exec);
    GError* boolErr = nullptr;
    if (g_key_file_get_boolean(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_HIDDEN, &boolErr)) enabled = false;
    if (boolErr) g_error_free(boolErr);
    boolErr = nullptr;
    gboolean gnomeEnabled = g_key_file_get_boolean(kf, kGroup, "X-GNOME-Autostart-enabled", &boolErr);
    if (!boolErr && !gnomeEnabled) enabled = false;
    if (boolErr) g_error_free(boolErr);
    g_key_file_free(kf);
    return enabled;
  }

  Status SetAutoStartEnabled(const std::string& name, const std::string& executable,
                             bool enabled) override {
    auto dir = autostartDir(*env_);
    if (!dir) return dir.error();
    std::string path = *dir + "/" + name + ".desktop";
    if (!enabled) {
      if (g_remove(path.c_str()) != 0 && errno != ENOENT)
        return errorf("delete autostart entry: %s", std::strerror(errno));
      return Status::Ok();
    }
    if (g_mkdir_with_parents(dir->c_str(), 0755) != 0)
      return errorf("create autostart folder: %s", std::strerror(errno));
    GKeyFile* kf = g_key_file_new();
    g_key_file_set_string(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
    g_key_file_set_string(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, name.c_str());
    // set_string adds the key-file escapes on top of the Exec quoting.
    g_key_file_set_string(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          quoteExecArgument(executable).c_str());
    // Once the program is uninstalled, session managers skip the entry
    // instead of failing to start it at every log-in.
    g_key_file_set_string(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, executable.c_str());
    g_key_file_set_boolean(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_boolean(kf, kGroup, "X-GNOME-Autostart-enabled", TRUE);
    GError* err = nullptr;
    // Written to a temporary file and renamed, so a reader never sees half an entry.
    bool saved = g_key_file_save_to_file(kf, path.c_str(), &err);
    g_key_file_free(kf);
    if (!saved) return errorf("write autostart entry: %s", takeError(err).c_str());
    return Status::Ok();
  }

 private:
  const std::shared_ptr<const Environment> env_;
};

}  // namespace

std::shared_ptr<Autostart> NewXdgAutostart(std::shared_ptr<const Environment> env) {
  return std::make_shared<XdgAutostart>(std::move(env));
}

}  // namespace calventa::platform
