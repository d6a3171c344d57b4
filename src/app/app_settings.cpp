#include "app/app_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "app/json_fields.h"
#include "common/strings.h"
#include "locale/locale.h"

namespace calventa::app {

namespace jf = jsonfields;
using nlohmann::ordered_json;

int64_t clampUISizePercent(int64_t p) {
  if (p <= 0) return 100;
  if (p < 50) return 50;
  if (p > 180) return 180;
  return p;
}

std::string normalizeThemeMode(std::string_view text) {
  std::string t = toLowerAscii(trimSpace(text));
  if (t == "dark" || t == "light") return t;
  return "system";
}

// ---- the configuration folder ----

Status makeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return Error("empty path");
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Ok();
    return errorf("mkdir %s: not a directory", dir.c_str());
  }
  auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status parent = makeDirectories(dir.substr(0, slash), mode);
    if (!parent) return parent;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
    return errorf("mkdir %s: %s", dir.c_str(), std::strerror(errno));
  return Status::Ok();
}

Result<std::string> appConfigDir() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home || home[0] != '/')
      return Error("resolve config dir: neither $XDG_CONFIG_HOME nor $HOME is set");
    base = std::string(home) + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string dir = base + "/Calventa";
  Status st = makeDirectories(dir, 0755);
  if (!st) return st.error().wrap("create config dir");
  return dir;
}

Result<std::string> appSettingsFilePath() {
  auto dir = appConfigDir();
  if (!dir) return dir.error();
  return *dir + "/settings.json";
}

Result<std::string> sidebarCacheFilePath() {
  auto dir = appConfigDir();
  if (!dir) return dir.error();
  return *dir + "/sidebar_cache.json";
}

// ---- replacing a file as a whole ----

namespace {

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          (static_cast<uint64_t>(::getpid()) << 32)};
  return strprintf("%016llx", static_cast<unsigned long long>(rng()));
}

Status writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

}  // namespace

Status replaceFileContents(const std::string& path, std::string_view data, mode_t mode) {
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
    tmp = dir + "/." + base + "." + randomSuffix() + ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST)
      return errorf("create temporary file in %s: %s", dir.c_str(), std::strerror(errno));
  }
  if (fd < 0) return errorf("create temporary file in %s: too many name clashes", dir.c_str());

  auto fail = [&](const std::string& what) -> Status {
    int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return Error(what);
  };

  // Keep the permissions the user gave an existing file.
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);

  Status st = writeAll(fd, data);
  if (!st) return fail(strprintf("write %s: %s", tmp.c_str(), st.message().c_str()));
  if (::fsync(fd) != 0) return fail(strprintf("sync %s: %s", tmp.c_str(), std::strerror(errno)));
  int closeResult = ::close(fd);
  fd = -1;
  if (closeResult != 0) return fail(strprintf("close %s: %s", tmp.c_str(), std::strerror(errno)));
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    return fail(strprintf("rename %s to %s: %s", tmp.c_str(), path.c_str(), std::strerror(errno)));
  // Make the rename itself durable; the data is already safe either way.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return Status::Ok();
}

Result<std::string> readFileContents(const std::string& path, bool* notFound) {
  if (notFound) *notFound = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (notFound) *notFound = errno == ENOENT;
    return errorf("open %s: %s", path.c_str(), std::strerror(errno));
  }
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return errorf("read %s: %s", path.c_str(), std::strerror(saved));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// ---- the record ----

void to_json(ordered_json& j, const AppSettings& s) {
  j = ordered_json::object();
  j["uiSizePercent"] = s.UISizePercent;
  j["globalHotkey"] = s.GlobalHotkey;
  j["themeMode"] = s.ThemeMode;
  j["sidebar"] = s.Sidebar;
}

AppSettings defaultAppSettings(const std::string& locale) {
  AppSettings s;
  s.Sidebar = sidebar::NormalizeSettings(locale, sidebar::Settings{});
  return s;
}

AppSettings normalizeAppSettings(AppSettings s, const std::string& locale) {
  s.UISizePercent = clampUISizePercent(s.UISizePercent);
  s.GlobalHotkey = normalizeStoredGlobalHotkey(s.GlobalHotkey);
  s.ThemeMode = normalizeThemeMode(s.ThemeMode);
  s.Sidebar = sidebar::NormalizeSettings(locale, s.Sidebar);
  return s;
}

namespace {

Status decodeLocation(const ordered_json& v, sidebar::WeatherLocation& loc) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_object()) return jf::typeError(v, "weatherLocation", "object");
  auto str = [&](const char* key, std::string& out) {
    return jf::eachField(v, key, [&](const ordered_json& f) { return jf::decodeString(f, out, key); });
  };
  auto num = [&](const char* key, double& out) {
    return jf::eachField(v, key, [&](const ordered_json& f) { return jf::decodeDouble(f, out, key); });
  };
  for (Status st : {str("query", loc.Query), str("name", loc.Name), str("admin1", loc.Admin1),
                    str("country", loc.Country), str("timezone", loc.Timezone),
                    num("latitude", loc.Latitude), num("longitude", loc.Longitude)})
    if (!st) return st;
  return Status::Ok();
}

Status decodeSidebar(const ordered_json& v, sidebar::Settings& s) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_object()) return jf::typeError(v, "sidebar", "object");
  Status st = jf::eachField(v, "weatherLocation", [&](const ordered_json& f) {
    return decodeLocation(f, s.WeatherLocation);
  });
  if (!st) return st;
  return jf::eachField(v, "newsCategories", [&](const ordered_json& f) {
    return jf::decodeStringList(f, s.NewsCategories, "newsCategories");
  });
}

// Decodes onto s, so that a key missing from the file keeps its value.
Status decodeOnto(std::string_view content, AppSettings& s) {
  auto parsed = jf::parse(content);
  if (!parsed) return parsed.error();
  const ordered_json& j = *parsed;
  if (j.is_null()) return Status::Ok();
  if (!j.is_object()) return jf::typeError(j, "settings", "object");
  Status st = jf::eachField(j, "uiSizePercent", [&](const ordered_json& f) {
    return jf::decodeInt(f, s.UISizePercent, "uiSizePercent");
  });
  if (!st) return st;
  st = jf::eachField(j, "globalHotkey", [&](const ordered_json& f) {
    return jf::decodeString(f, s.GlobalHotkey, "globalHotkey");
  });
  if (!st) return st;
  st = jf::eachField(j, "themeMode", [&](const ordered_json& f) {
    return jf::decodeString(f, s.ThemeMode, "themeMode");
  });
  if (!st) return st;
  return jf::eachField(j, "sidebar", [&](const ordered_json& f) { return decodeSidebar(f, s.Sidebar); });
}

}  // namespace

AppSettings decodeAppSettings(std::string_view content, const std::string& locale) {
  AppSettings s = defaultAppSettings(locale);
  if (!decodeOnto(content, s)) {
    // A malformed file: fixed values and an empty sidebar record, which the
    // sidebar fills with its defaults wherever it is used.
    return AppSettings{};
  }
  return normalizeAppSettings(std::move(s), locale);
}

std::string encodeAppSettings(const AppSettings& settings, const std::string& locale) {
  ordered_json j = normalizeAppSettings(settings, locale);
  return jf::dumpIndented(j);
}

AppSettings loadAppSettings() {
  std::string locale = locale::Detect();
  auto path = appSettingsFilePath();
  if (!path) return defaultAppSettings(locale);
  auto content = readFileContents(*path);
  if (!content) return defaultAppSettings(locale);
  return decodeAppSettings(*content, locale);
}

Status saveAppSettings(const AppSettings& settings) {
  std::string encoded = encodeAppSettings(settings, locale::Detect());
  auto path = appSettingsFilePath();
  if (!path) return path.error();
  Status st = replaceFileContents(*path, encoded, 0644);
  if (!st) return st.error().wrap("write settings file");
  return Status::Ok();
}

}  // namespace calventa::app
