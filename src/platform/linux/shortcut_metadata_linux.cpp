// Shortcut metadata from .desktop entries (and the URL of .url files).
#include <glib.h>

#include <cstdlib>
#include <vector>

#include "common/file_io.h"
#include "common/strings.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/inventory_linux.h"

namespace calventa::platform {

std::string takeGError(GError* err) {
  std::string msg = err && err->message ? err->message : "unknown error";
  if (err) g_error_free(err);
  return msg;
}

Result<KeyFilePtr> loadKeyFile(const std::string& path) {
  // Read through the bounded, non-blocking reader: an entry named like a
  // desktop file may be a FIFO or a huge file on a hostile desktop.
  auto text = readRegularFile(path, kSmallFileLimit);
  if (!text) return text.error();
  return parseKeyFile(*text);
}

Result<KeyFilePtr> parseKeyFile(std::string_view text) {
  KeyFilePtr kf(g_key_file_new());
  GError* err = nullptr;
  if (!g_key_file_load_from_data(kf.get(), text.data(), text.size(), G_KEY_FILE_NONE, &err))
    return Error(takeGError(err));
  return kf;
}

std::string keyString(GKeyFile* kf, const char* group, const char* key) {
  gchar* v = g_key_file_get_string(kf, group, key, nullptr);
  if (!v) return std::string();
  std::string out = trimSpace(v);
  g_free(v);
  return out;
}

std::string keyLocaleString(GKeyFile* kf, const char* group, const char* key) {
  gchar* v = g_key_file_get_locale_string(kf, group, key, nullptr, nullptr);
  if (!v) return std::string();
  std::string out = trimSpace(v);
  g_free(v);
  return out;
}

bool keyBool(GKeyFile* kf, const char* group, const char* key) {
  GError* err = nullptr;
  gboolean v = g_key_file_get_boolean(kf, group, key, &err);
  if (err) {
    g_error_free(err);
    return false;
  }
  return v;
}

namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

// The program's full path, from PATH unless it holds a "/"; empty when it
// is missing or not executable.
std::string findProgram(const std::string& program) {
  if (program.empty()) return std::string();
  gchar* found = g_find_program_in_path(program.c_str());
  if (!found) return std::string();
  std::string out = found;
  g_free(found);
  return out;
}

}  // namespace

Status checkStartable(GKeyFile* kf) {
  std::string type = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE);
  if (type == G_KEY_FILE_DESKTOP_TYPE_LINK) {
    if (keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_URL).empty()) return Error("the link has no URL");
    return Status::Ok();
  }
  if (type != G_KEY_FILE_DESKTOP_TYPE_APPLICATION)
    return errorf("its type %s is not an application", quote(type).c_str());
  std::string tryExec = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
  if (!tryExec.empty() && findProgram(tryExec).empty())
    return errorf("its program %s is not installed", quote(tryExec).c_str());
  std::string exec = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC);
  if (exec.empty()) {
    // Started over D-Bus by its name alone.
    if (keyBool(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) return Status::Ok();
    return Error("it has no Exec line");
  }
  gchar** argv = nullptr;
  GError* err = nullptr;
  if (!g_shell_parse_argv(exec.c_str(), nullptr, &argv, &err))
    return errorf("its Exec line cannot be read: %s", takeGError(err).c_str());
  std::string program = argv[0];
  g_strfreev(argv);
  if (findProgram(program).empty())
    return errorf("its program %s is not installed", quote(program).c_str());
  return Status::Ok();
}

namespace {

// An Exec argument without its field codes ("%f", "%U", ...); "%%" is a
// literal "%". onlyCodes tells whether nothing but codes was there.
std::string stripFieldCodes(const std::string& arg, bool& onlyCodes) {
  std::string out;
  onlyCodes = true;
  for (size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] == '%' && i + 1 < arg.size()) {
      if (arg[i + 1] == '%') {
        out += '%';
        onlyCodes = false;
      }
      ++i;
      continue;
    }
    out += arg[i];
    onlyCodes = false;
  }
  return out;
}

// The Exec line as program (found on PATH) and its other arguments.
void splitExec(const std::string& exec, ShortcutMetadata& m) {
  if (exec.empty()) return;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(exec.c_str(), nullptr, &argv, nullptr)) return;
  std::vector<std::string> args;
  for (gchar** a = argv; *a; ++a) {
    bool onlyCodes = false;
    std::string s = stripFieldCodes(*a, onlyCodes);
    if (onlyCodes && s.empty()) continue;
    args.push_back(s);
  }
  g_strfreev(argv);
  if (args.empty()) return;
  std::string program = findProgram(args[0]);
  m.TargetPath = program.empty() ? args[0] : program;
  std::string rest;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!rest.empty()) rest += ' ';
    rest += args[i];
  }
  m.Arguments = trimSpace(rest);
}

std::vector<std::string> keyList(GKeyFile* kf, const char* key) {
  std::vector<std::string> out;
  gchar** list = g_key_file_get_string_list(kf, kGroup, key, nullptr, nullptr);
  if (!list) return out;
  for (gchar** s = list; *s; ++s) out.emplace_back(*s);
  g_strfreev(list);
  return out;
}

std::vector<std::string> keyLocaleList(GKeyFile* kf, const char* key) {
  std::vector<std::string> out;
  gchar** list = g_key_file_get_locale_string_list(kf, kGroup, key, nullptr, nullptr, nullptr);
  if (!list) return out;
  for (gchar** s = list; *s; ++s) {
    std::string word = trimSpace(*s);
    if (!word.empty()) out.push_back(std::move(word));
  }
  g_strfreev(list);
  return out;
}

// OnlyShowIn and NotShowIn against $XDG_CURRENT_DESKTOP, first match wins.
bool shownInCurrentDesktop(GKeyFile* kf, const Environment& env) {
  bool hasOnly = g_key_file_has_key(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN, nullptr);
  auto only = keyList(kf, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN);
  auto notIn = keyList(kf, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN);
  for (const auto& desktop : splitString(env.get("XDG_CURRENT_DESKTOP").value_or(""), ':')) {
    if (desktop.empty()) continue;
    for (const auto& o : only)
      if (o == desktop) return true;
    for (const auto& n : notIn)
      if (n == desktop) return false;
  }
  return !hasOnly;
}

class LinuxShortcutReader final : public ShortcutReader {
 public:
  explicit LinuxShortcutReader(std::shared_ptr<const Environment> env) : env_(std::move(env)) {}

  Result<ShortcutMetadata> ResolveShortcutMetadata(const std::string& rawPath) override {
    std::string path = trimSpace(rawPath);
    if (path.empty()) return Error("resolve shortcut metadata: empty path");
    std::string ext = toLowerAscii(path.substr(path.rfind('.') == std::string::npos ? path.size()
                                                                                  : path.rfind('.')));
    if (ext == ".desktop") {
      auto entry = ReadDesktopEntry(path);
      if (!entry.ok()) return entry.error();
      return entry->metadata;
    }
    if (ext == ".url") {
      auto kf = loadKeyFile(path);
      if (!kf.ok()) return errorf("read internet shortcut %s: %s", path.c_str(), kf.message().c_str());
      ShortcutMetadata m;
      m.TargetPath = keyString(kf->get(), "InternetShortcut", "URL");
      m.IconLocation = keyString(kf->get(), "InternetShortcut", "IconFile");
      return m;
    }
    // Windows shortcuts cannot be read here; they are listed without details.
    if (ext == ".lnk") return ShortcutMetadata{};
    return errorf("resolve shortcut metadata: %s is not a shortcut", path.c_str());
  }

  Result<DesktopEntry> ReadDesktopEntry(const std::string& rawPath) override {
    std::string path = trimSpace(rawPath);
    if (path.empty()) return Error("read desktop entry: empty path");
    auto loaded = loadKeyFile(path);
    if (!loaded.ok())
      return errorf("read desktop entry %s: %s", path.c_str(), loaded.message().c_str());
    GKeyFile* kf = loaded->get();
    if (!g_key_file_has_group(kf, kGroup))
      return errorf("read desktop entry %s: no [%s] group", path.c_str(), kGroup);

    DesktopEntry e;
    std::string type = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE);
    if (type == G_KEY_FILE_DESKTOP_TYPE_LINK) {
      e.metadata.TargetPath = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_URL);
    } else {
      splitExec(keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC), e.metadata);
    }
    e.metadata.WorkingDirectory = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_PATH);
    e.metadata.IconLocation = keyString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_ICON);
    e.metadata.Description = keyLocaleString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_COMMENT);
    e.Name = keyLocaleString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME);
    e.GenericName = keyLocaleString(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_GENERIC_NAME);
    e.Categories = keyList(kf, G_KEY_FILE_DESKTOP_KEY_CATEGORIES);
    e.Keywords = keyLocaleList(kf, "Keywords");

    if (keyBool(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_HIDDEN) ||
        keyBool(kf, kGroup, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY) || !shownInCurrentDesktop(kf, *env_) ||
        !checkStartable(kf).ok()) {
      e.Listed = false;
    }
    return e;
  }

 private:
  const std::shared_ptr<const Environment> env_;
};

}  // namespace

std::shared_ptr<ShortcutReader> NewLinuxShortcutReader() {
  // The process's environment lives as long as the process.
  return NewLinuxShortcutReader(
      std::shared_ptr<const Environment>(&processEnvironment(), [](const Environment*) {}));
}

std::shared_ptr<ShortcutReader> NewLinuxShortcutReader(std::shared_ptr<const Environment> env) {
  return std::make_shared<LinuxShortcutReader>(std::move(env));
}

}  // namespace calventa::platform
