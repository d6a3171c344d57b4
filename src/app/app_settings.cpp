/*
 * Turns the settings record into JSON and back, and loads and saves it in the configuration
 * folder. Decoding starts from the defaults for a locale, lays the file's values over them one at
 * a time and then normalizes the result; encoding normalizes again, so out-of-range values are
 * corrected in both directions. Loading always returns settings, with any trouble reported beside
 * them in problem. Saving encodes, checks the size, has the existing file checked and writes last,
 * and an error at any step ends it.
 */
#include "app/app_settings.h"

#include <cmath>

#include "app/json_fields.h"
#include "app/settings_store.h"
#include "common/file_io.h"
#include "common/strings.h"
#include "locale/locale.h"

namespace calventa::app {

namespace jf = jsonfields;
using nlohmann::ordered_json;

// Zero and negative values count as "not set" and become 100, while small positive ones are raised
// to the lower bound: -5 gives 100, 30 gives 50, and 500 gives 180.
int64_t clampUISizePercent(int64_t p) {
  if (p <= 0) return 100;
  if (p < 50) return 50;
  if (p > 180) return 180;
  return p;
}

// Trims and ignores ASCII letter case, so " Dark " gives "dark". Anything else, including empty
// text, gives "system".
std::string normalizeThemeMode(std::string_view text) {
  std::string t = toLowerAscii(trimSpace(text));
  if (t == "dark" || t == "light") return t;
  return "system";
}

// ---- the configuration folder ----

Result<std::string> appConfigDir(const Environment& env) {
  auto dir = configDirFor(env);
  if (!dir) return dir;
  // The path is returned only after this succeeds, so a caller that gets one can rely on the
  // folder having been created or found.
  Status st = makeDirectories(*dir, 0755);
  if (!st) return st.error().wrap("create config dir");
  return dir;
}

Result<std::string> appSettingsFilePath(const Environment& env) {
  return configFile(configDirFor(env), "settings.json");
}

Result<std::string> sidebarCacheFilePath(const Environment& env) {
  return configFile(configDirFor(env), "sidebar_cache.json");
}

// ---- the record ----

void to_json(ordered_json& j, const AppSettings& s) {
  j = ordered_json::object();
  j["uiSizePercent"] = s.UISizePercent;
  j["globalHotkey"] = s.GlobalHotkey;
  j["themeMode"] = s.ThemeMode;
  j["sidebar"] = s.Sidebar;
}

// Only the sidebar depends on the locale; the other fields keep the values AppSettings starts
// with.
AppSettings defaultAppSettings(const std::string& locale) {
  AppSettings s;
  s.Sidebar = sidebar::NormalizeSettings(locale, sidebar::Settings{});
  return s;
}

// Brings every field into its accepted form. It works on a copy, so encoding can call it without
// changing the caller's settings.
AppSettings normalizeAppSettings(AppSettings s, const std::string& locale) {
  s.UISizePercent = clampUISizePercent(s.UISizePercent);
  s.GlobalHotkey = normalizeStoredGlobalHotkey(s.GlobalHotkey);
  s.ThemeMode = normalizeThemeMode(s.ThemeMode);
  s.Sidebar = sidebar::NormalizeSettings(locale, s.Sidebar);
  return s;
}

namespace {

// Decodes one field of obj onto out; a value that does not fit leaves out as
// it was and is noted under its key.
template <class T, class Decode>
void decodeField(const ordered_json& obj, const char* key, const std::string& where, T& out,
                 std::vector<Fallback>& fallbacks, Decode decode) {
  // Decoding into a copy keeps a half-read value, such as a list that breaks off at a wrong entry,
  // from replacing what out held.
  T value = out;
  Status st = jf::eachField(obj, key, [&](const ordered_json& f) { return decode(f, value); });
  if (st.ok()) {
    out = std::move(value);
  } else {
    fallbacks.push_back({where + key, st.message()});
  }
}

// A coordinate the geocoder could have given: finite and within range.
bool validCoordinate(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// A stored location replaces the default one as a whole: it never borrows
// the default city's name beside its own coordinates.
void decodeLocation(const ordered_json& v, sidebar::WeatherLocation& loc,
                    std::vector<Fallback>& fallbacks) {
  const std::string where = "sidebar.weatherLocation.";
  // Starts from a new record rather than from loc, so a field missing in the file does not keep
  // the default city's value.
  sidebar::WeatherLocation stored;
  auto str = [](const char* key) {
    return [key](const ordered_json& f, std::string& out) { return jf::decodeString(f, out, key); };
  };
  auto num = [](const char* key) {
    return [key](const ordered_json& f, double& out) { return jf::decodeDouble(f, out, key); };
  };
  decodeField(v, "query", where, stored.Query, fallbacks, str("query"));
  decodeField(v, "name", where, stored.Name, fallbacks, str("name"));
  decodeField(v, "admin1", where, stored.Admin1, fallbacks, str("admin1"));
  decodeField(v, "country", where, stored.Country, fallbacks, str("country"));
  decodeField(v, "timezone", where, stored.Timezone, fallbacks, str("timezone"));
  // Taken after the text fields, so that only trouble with the coordinates counts below. A
  // timezone of the wrong type leaves them alone, while a latitude of 95 clears both, even if the
  // longitude was good.
  size_t before = fallbacks.size();
  decodeField(v, "latitude", where, stored.Latitude, fallbacks, num("latitude"));
  decodeField(v, "longitude", where, stored.Longitude, fallbacks, num("longitude"));
  // The range is tested on the decoded number, since 95 is a valid JSON number and passes
  // decodeField without a note.
  if (!validCoordinate(stored.Latitude, 90))
    fallbacks.push_back({where + "latitude", strprintf("%g is out of range", stored.Latitude)});
  if (!validCoordinate(stored.Longitude, 180))
    fallbacks.push_back({where + "longitude", strprintf("%g is out of range", stored.Longitude)});
  // Half a place is a wrong place: without both coordinates it is looked up.
  if (fallbacks.size() != before) stored.Latitude = stored.Longitude = 0;
  // Runs even when some fields fell back; what was wrong is already in fallbacks.
  loc = std::move(stored);
}

void decodeSidebar(const ordered_json& v, sidebar::Settings& s, std::vector<Fallback>& fallbacks) {
  const std::string where = "sidebar.";
  for (auto it = v.begin(); it != v.end(); ++it) {
    // A null location is skipped, which keeps the one s already has. If the key occurs more than
    // once in different letter case, each object replaces the one before it.
    if (!equalFoldAscii(it.key(), "weatherLocation") || it->is_null()) continue;
    if (!it->is_object()) {
      fallbacks.push_back({where + "weatherLocation",
                           jf::typeError(*it, "weatherLocation", "object").message()});
      continue;
    }
    decodeLocation(*it, s.WeatherLocation, fallbacks);
  }
  // When the list does not fit, s keeps its earlier categories as a whole; good entries are not
  // picked out of a bad list.
  decodeField(v, "newsCategories", where, s.NewsCategories, fallbacks,
              [](const ordered_json& f, std::vector<std::string>& out) {
                return jf::decodeStringList(f, out, "newsCategories");
              });
}

// Decodes onto s field by field: a key missing from the file, or whose value
// does not fit, keeps its value in s.
ContentCheck decodeOnto(std::string_view content, AppSettings& s) {
  // Reports two degrees of trouble: unusable means that nothing could be read and s is unchanged,
  // while fallbacks lists single values that did not fit.
  ContentCheck found;
  auto parsed = jf::parse(content);
  if (!parsed) {
    found.unusable = parsed.error();
    return found;
  }
  const ordered_json& j = *parsed;
  // A document that is just null is accepted as having no settings: s keeps its values and nothing
  // is reported.
  if (j.is_null()) return found;
  if (!j.is_object()) {
    found.unusable = jf::typeError(j, "settings", "object");
    return found;
  }
  auto& fb = found.fallbacks;
  // Only the type is checked here, not the range. A stored 500 is read without a note and becomes
  // 180 later, in normalizeAppSettings.
  decodeField(j, "uiSizePercent", "", s.UISizePercent, fb, [](const ordered_json& f, int64_t& out) {
    return jf::decodeInt(f, out, "uiSizePercent");
  });
  decodeField(j, "globalHotkey", "", s.GlobalHotkey, fb, [](const ordered_json& f, std::string& out) {
    return jf::decodeString(f, out, "globalHotkey");
  });
  decodeField(j, "themeMode", "", s.ThemeMode, fb, [](const ordered_json& f, std::string& out) {
    return jf::decodeString(f, out, "themeMode");
  });
  // Nested objects are walked by hand so that their fields can fall back one by one; a single
  // wrong value does not cost the rest of the sidebar.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!equalFoldAscii(it.key(), "sidebar") || it->is_null()) continue;
    if (!it->is_object()) {
      fb.push_back({"sidebar", jf::typeError(*it, "sidebar", "object").message()});
      continue;
    }
    decodeSidebar(*it, s.Sidebar, fb);
  }
  return found;
}

}  // namespace

DecodedSettings decodeAppSettingsChecked(std::string_view content, const std::string& locale) {
  DecodedSettings out;
  // The defaults must be in place before decoding, because decodeOnto leaves missing or misfitting
  // fields as it finds them.
  AppSettings s = defaultAppSettings(locale);
  out.check = decodeOnto(content, s);
  if (!out.check.unusable.ok()) {
    // Nothing usable: fixed values and an empty sidebar record, which the
    // sidebar fills with its defaults wherever it is used.
    out.settings = AppSettings{};
    return out;
  }
  // Normalizing comes after decoding, since the file may hold values of the right type that are
  // out of range or oddly spelled.
  out.settings = normalizeAppSettings(std::move(s), locale);
  return out;
}

// For callers that need just the settings: what fell back or could not be read is dropped without
// notice.
AppSettings decodeAppSettings(std::string_view content, const std::string& locale) {
  return decodeAppSettingsChecked(content, locale).settings;
}

std::string encodeAppSettings(const AppSettings& settings, const std::string& locale) {
  // The assignment converts through to_json above, which also fixes the order of the keys.
  ordered_json j = normalizeAppSettings(settings, locale);
  return jf::dumpIndented(j);
}

LoadedSettings loadAppSettingsFrom(const std::string& path, const std::string& locale) {
  LoadedSettings out;
  // Filled in first, so that the early return for a missing or unreadable file still hands back
  // usable settings.
  out.settings = defaultAppSettings(locale);
  out.path = path;
  ReadFailure why = ReadFailure::None;
  auto content = readRegularFile(path, kSmallFileLimit, &why);
  if (!content) {
    // A missing file is the normal first start and leaves problem unset; other read failures are
    // reported along with the defaults.
    if (why != ReadFailure::NotFound) out.problem = content.error();
    return out;
  }
  DecodedSettings decoded = decodeAppSettingsChecked(*content, locale);
  out.settings = std::move(decoded.settings);
  // The two cases cannot overlap: decodeOnto returns as soon as the content is unusable, before it
  // notes any fallback.
  if (!decoded.check.unusable.ok()) {
    out.problem = errorf("%s is not valid: %s", path.c_str(),
                         decoded.check.unusable.message().c_str());
  } else if (!decoded.check.fallbacks.empty()) {
    out.problem = errorf("%s: values that fell back to their defaults: %s", path.c_str(),
                         describeFallbacks(decoded.check.fallbacks).c_str());
  }
  return out;
}

LoadedSettings loadAppSettingsFile(const Environment& env) {
  // Detected before the path is known, because the defaults need it even when no path can be
  // found.
  std::string locale = locale::Detect(env);
  auto path = appSettingsFilePath(env);
  if (!path) {
    LoadedSettings out;
    out.settings = defaultAppSettings(locale);
    // out.path stays empty in this branch, and loadAppSettings relies on that to log under the
    // plain word "settings".
    out.problem = path.error().wrap("settings file");
    return out;
  }
  return loadAppSettingsFrom(*path, locale);
}

AppSettings loadAppSettings(const Environment& env) {
  LoadedSettings loaded = loadAppSettingsFile(env);
  logStoredFileProblems(loaded.path.empty() ? "settings" : loaded.path, loaded.problem.message());
  // The explicit move is needed because settings is a member of a local object, which a plain
  // return would copy.
  return std::move(loaded.settings);
}

Status saveAppSettingsTo(const std::string& path, const AppSettings& settings,
                         const std::string& locale) {
  std::string encoded = encodeAppSettings(settings, locale);
  // Tested against the same limit that loading uses, so a save cannot leave a file that the next
  // load would refuse for its size.
  if (Status fits = fitsReadLimit(encoded, kSmallFileLimit, "settings"); !fits) return fits;
  // Decodes the existing file into a scratch record only to learn whether it is readable and what
  // fell back. The decoded values are thrown away and do not mix with the settings being saved.
  Status guard = guardReplace(path, kSmallFileLimit, "settings", [&](std::string_view content) {
    AppSettings scratch = defaultAppSettings(locale);
    return decodeOnto(content, scratch);
  });
  if (!guard) return guard;
  Status st = writeFileAtomically(path, encoded, 0644);
  if (!st) return st.error().wrap("write settings file");
  return Status::Ok();
}

Status saveAppSettings(const AppSettings& settings, const Environment& env) {
  auto path = appSettingsFilePath(env);
  if (!path) return path.error();
  // The locale is detected anew for this save; normalizing the sidebar while encoding depends on
  // it.
  return saveAppSettingsTo(*path, settings, locale::Detect(env));
}

}  // namespace calventa::app
