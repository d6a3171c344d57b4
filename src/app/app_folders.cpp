/*
 * Reads, cleans, limits and writes lists of application folders. The strict and lenient decoders
 * share decodeFolders and differ only in the Problems object they pass: strict decoding ends at
 * the first misfit, lenient decoding notes it and goes on. Loading reads the file leniently and
 * then normalizes; saving normalizes, checks the limits, encodes, checks the size and the file
 * already there, and writes last, so a refusal leaves that file's content unreplaced. After
 * normalizing, a folder's ItemPaths and Items name the same members in the same order, which the
 * limit check and the encoder both see on a save.
 */
#include "app/app_folders.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "app/app_settings.h"
#include "app/json_fields.h"
#include "app/settings_store.h"
#include "common/file_io.h"
#include "common/file_times.h"
#include "common/strings.h"

namespace calventa::app {

namespace jf = jsonfields;
using nlohmann::ordered_json;

// The JSON library finds this overload by argument type, also when it converts a whole vector of
// items. ordered_json keeps insertion order, so the order of these assignments is the order of
// keys in the file.
void to_json(ordered_json& j, const AppFolderItem& item) {
  j = ordered_json::object();
  j["path"] = item.Path;
  if (!item.Name.empty()) j["name"] = item.Name;
  if (!item.IconDataURI.empty()) j["iconDataURI"] = item.IconDataURI;
}

void to_json(ordered_json& j, const AppFolder& folder) {
  j = ordered_json::object();
  // The id and name are written even when empty, unlike the two lists.
  j["id"] = folder.ID;
  j["name"] = folder.Name;
  if (!folder.ItemPaths.empty()) j["itemPaths"] = folder.ItemPaths;
  if (!folder.Items.empty()) j["items"] = folder.Items;
}

namespace {

// Collects what does not fit. Strict decoding (the page's lists) stops at the
// first problem; lenient decoding (the file) lets each value fall back alone.
struct Problems {
  // Null means strict decoding. Otherwise it points at the caller's list, which must outlive this
  // object.
  std::vector<Fallback>* lenient = nullptr;
  // Set in both modes, so its presence alone does not mean that decoding has to end; stopped()
  // also looks at the mode.
  std::optional<Error> first;

  bool stopped() const { return !lenient && first.has_value(); }
  void add(const std::string& key, const Error& e) {
    if (!first) first = e;
    if (lenient) lenient->push_back({key, e.message()});
  }
  // Decodes one field of obj onto out; on a problem out keeps its value.
  template <class T, class Decode>
  void field(const ordered_json& obj, const char* key, const std::string& where, T& out,
             Decode decode) {
    if (stopped()) return;
    // The decoder works on a copy, so a value that fails halfway, such as a list with a wrong
    // third entry, never reaches out.
    T value = out;
    Status st = jf::eachField(obj, key, [&](const ordered_json& f) { return decode(f, value); });
    if (st.ok()) {
      out = std::move(value);
    } else {
      // The noted key is a full path into the document, for example "[2].items[0].path".
      add(where + key, st.error());
    }
  }
};

auto stringField(const char* key) {
  return [key](const ordered_json& f, std::string& out) { return jf::decodeString(f, out, key); };
}

// Entries that are not objects are left out (noted) rather than kept empty.
std::vector<AppFolderItem> decodeItems(const ordered_json& list, const std::string& where,
                                       Problems& p) {
  std::vector<AppFolderItem> items;
  // In strict mode a problem inside an item ends the loop; the partly filled list is then
  // discarded by decodeFolders, which returns the error.
  for (size_t i = 0; i < list.size() && !p.stopped(); ++i) {
    const ordered_json& v = list[i];
    std::string at = where + "[" + std::to_string(i) + "].";
    AppFolderItem item;
    // Null is not a misfit: it yields an item with no values, which is kept here and dropped by
    // normalizeAppFolders because its path is empty.
    if (!v.is_null() && !v.is_object()) {
      p.add(where + "[" + std::to_string(i) + "]", jf::typeError(v, "items", "object"));
      continue;
    }
    if (v.is_object()) {
      p.field(v, "path", at, item.Path, stringField("path"));
      p.field(v, "name", at, item.Name, stringField("name"));
      p.field(v, "iconDataURI", at, item.IconDataURI, stringField("iconDataURI"));
    }
    items.push_back(std::move(item));
  }
  return items;
}

void decodeFolder(const ordered_json& v, const std::string& at, AppFolder& folder, Problems& p) {
  p.field(v, "id", at, folder.ID, stringField("id"));
  p.field(v, "name", at, folder.Name, stringField("name"));
  p.field(v, "itemPaths", at, folder.ItemPaths,
          [](const ordered_json& f, std::vector<std::string>& out) {
            return jf::decodeStringList(f, out, "itemPaths");
          });
  // Walks the keys itself because "items" holds nested objects that report their own problems. If
  // the key occurs twice, say as "items" and "Items", the later list replaces the earlier one and
  // a later null empties it.
  for (auto it = v.begin(); it != v.end() && !p.stopped(); ++it) {
    if (!equalFoldAscii(it.key(), "items")) continue;
    if (it->is_null()) {
      folder.Items.clear();
    } else if (!it->is_array()) {
      // In lenient mode the folder keeps the items it had before this key.
      p.add(at + "items", jf::typeError(*it, "items", "list of objects"));
    } else {
      folder.Items = decodeItems(*it, at + "items", p);
    }
  }
}

Result<std::vector<AppFolder>> decodeFolders(const ordered_json& j, Problems& p) {
  std::vector<AppFolder> folders;
  if (j.is_null()) return folders;
  // A document that is not a list is an error in both modes, so it is returned directly instead of
  // being added to p.
  if (!j.is_array()) return jf::typeError(j, "folders", "list of objects");
  for (size_t i = 0; i < j.size(); ++i) {
    const ordered_json& v = j[i];
    std::string at = "[" + std::to_string(i) + "]";
    if (!v.is_null() && !v.is_object()) {
      p.add(at, jf::typeError(v, "folder", "object"));
      if (p.stopped()) break;
      continue;
    }
    AppFolder folder;
    // A null entry skips this and is kept as a folder with empty fields.
    if (v.is_object()) decodeFolder(v, at + ".", folder, p);
    if (p.stopped()) break;
    folders.push_back(std::move(folder));
  }
  // Testing p.first alone would be wrong here: lenient decoding sets it too, yet must still return
  // the folders that could be read.
  if (p.stopped()) return *p.first;
  return folders;
}

// The search resumes after the inserted text, so a replacement is never scanned again. from must
// not be empty, since an empty text matches at every position.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

Result<std::vector<AppFolder>> decodeAppFolders(const ordered_json& j) {
  Problems strict;
  return decodeFolders(j, strict);
}

Result<std::vector<AppFolder>> decodeAppFoldersText(std::string_view text) {
  auto parsed = jf::parse(text);
  if (!parsed) return parsed.error();
  return decodeAppFolders(*parsed);
}

Result<std::vector<AppFolder>> decodeAppFoldersLenient(std::string_view text,
                                                       std::vector<Fallback>& fallbacks) {
  auto parsed = jf::parse(text);
  if (!parsed) return parsed.error();
  Problems lenient{&fallbacks, std::nullopt};
  return decodeFolders(*parsed, lenient);
}

std::vector<AppFolder> normalizeAppFolders(std::vector<AppFolder> folders) {
  for (auto& folder : folders) {
    std::vector<AppFolderItem> members;
    // Maps a trimmed path to its index in members. An index stays valid when push_back moves the
    // vector's storage, which a pointer would not. The map is new for each folder, so two folders
    // may hold the same path.
    std::unordered_map<std::string, size_t> seen;
    auto add = [&](const std::string& rawPath, const std::string& name, const std::string& icon) {
      std::string path = trimSpace(rawPath);
      if (path.empty()) return;
      // Paths are compared byte for byte after trimming, so two spellings that differ in letter
      // case stay separate members.
      auto [it, fresh] = seen.try_emplace(path, members.size());
      if (fresh) members.push_back(AppFolderItem{path, "", ""});
      AppFolderItem& m = members[it->second];
      // The first value given wins; later occurrences only fill gaps.
      if (m.Name.empty()) m.Name = trimSpace(name);
      if (m.IconDataURI.empty()) m.IconDataURI = trimSpace(icon);
    };
    // Items go first so that they set the order, and bare paths follow. Items a (no name), b, a
    // (name "A") with ItemPaths b, c give the members a, b, c, where a is named "A".
    for (const auto& item : folder.Items) add(item.Path, item.Name, item.IconDataURI);
    for (const auto& path : folder.ItemPaths) add(path, "", "");
    folder.ItemPaths.clear();
    // Has to run before members is moved into folder.Items below, which would leave nothing to
    // copy from.
    for (const auto& m : members) folder.ItemPaths.push_back(m.Path);
    folder.Items = std::move(members);
  }
  return folders;
}

std::string encodeAppFolders(const std::vector<AppFolder>& folders) {
  ordered_json j = ordered_json::array();
  for (const auto& f : folders) j.push_back(f);
  std::string out = jf::dumpIndented(j);
  // These bytes occur only inside strings, so replacing them everywhere is safe.
  replaceAll(out, "&", "\\u0026");
  // None of the replacements contains a character that is replaced, so the order of these calls
  // does not matter. A JSON parser turns the escapes back into the same characters.
  replaceAll(out, "<", "\\u003c");
  replaceAll(out, ">", "\\u003e");
  // These are the UTF-8 bytes of U+2028, and the next call's those of U+2029.
  replaceAll(out, "\xE2\x80\xA8", "\\u2028");
  replaceAll(out, "\xE2\x80\xA9", "\\u2029");
  return out;
}

// Returns at the first bound passed, so the message names one problem even when there are several.
Status checkAppFolderLimits(const std::vector<AppFolder>& folders) {
  auto refuse = [](const std::string& why) {
    return errorf("cannot save application folders: %s", why.c_str());
  };
  auto characters = [](std::string_view s) {
    size_t n = 0;
    // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. An "é"
    // takes two bytes but adds one to n.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  if (folders.size() > kMaxAppFolders)
    return refuse(strprintf("%zu folders, at most %zu", folders.size(), kMaxAppFolders));
  for (size_t i = 0; i < folders.size(); ++i) {
    const AppFolder& f = folders[i];
    std::string which = strprintf("folder %zu", i + 1);
    if (f.ID.size() > kMaxAppFolderIDBytes)
      return refuse(strprintf("the id of %s is longer than %zu bytes", which.c_str(), kMaxAppFolderIDBytes));
    if (characters(f.Name) > kMaxAppFolderNameChars)
      return refuse(strprintf("the name of %s is longer than %zu characters", which.c_str(),
                              kMaxAppFolderNameChars));
    // Takes the larger list, not the sum, because in a normalized folder both lists name the same
    // members and a sum would count each twice.
    size_t members = std::max(f.Items.size(), f.ItemPaths.size());
    if (members > kMaxAppFolderMembers)
      return refuse(strprintf("%s holds %zu applications, at most %zu", which.c_str(), members,
                              kMaxAppFolderMembers));
    for (const auto& item : f.Items) {
      if (item.Path.size() > kMaxAppFolderPathBytes || item.Name.size() > kMaxAppFolderPathBytes)
        return refuse(strprintf("a path or name in %s is longer than %zu bytes", which.c_str(),
                                kMaxAppFolderPathBytes));
      if (item.IconDataURI.size() > kMaxAppFolderIconBytes)
        return refuse(strprintf("an icon in %s is larger than %s", which.c_str(),
                                formatByteSize(kMaxAppFolderIconBytes).c_str()));
    }
    for (const auto& path : f.ItemPaths)
      if (path.size() > kMaxAppFolderPathBytes)
        return refuse(strprintf("a path in %s is longer than %zu bytes", which.c_str(),
                                kMaxAppFolderPathBytes));
  }
  return Status::Ok();
}

Result<std::string> appFoldersFilePath(const Environment& env) {
  return configFile(configDirFor(env), "app_folders.json");
}

Result<std::vector<AppFolder>> loadAppFoldersFile(const std::string& path) {
  ReadFailure why = ReadFailure::None;
  auto content = readRegularFile(path, kLargeFileLimit, &why);
  if (!content) {
    // Only a missing file means "no folders yet". Any other read failure is returned, so that an
    // unreadable store is not mistaken for an empty one.
    if (why == ReadFailure::NotFound) return std::vector<AppFolder>{};
    return content.error();
  }
  std::vector<Fallback> fallbacks;
  auto folders = decodeAppFoldersLenient(*content, fallbacks);
  if (!folders) return folders.error().wrap("decode app folders");
  logStoredFileProblems(path, fallbacks.empty() ? std::string()
                                                : "values left out: " + describeFallbacks(fallbacks));
  return normalizeAppFolders(std::move(*folders));
}

Status saveAppFoldersFile(const std::string& path, const std::vector<AppFolder>& folders) {
  std::vector<AppFolder> normalized = normalizeAppFolders(folders);
  // The limits apply to the normalized list, so blank paths and duplicates do not count against
  // them.
  if (Status st = checkAppFolderLimits(normalized); !st) return st;
  std::string encoded = encodeAppFolders(normalized);
  // The bounds above do not keep the total small: seventeen icons of 1 MiB each pass them, yet
  // together exceed the 16 MiB the reader takes. Escaping adds to the size too, as one "<" becomes
  // six bytes, so the encoded text is what is measured.
  if (Status fits = fitsReadLimit(encoded, kLargeFileLimit, "application folders"); !fits)
    return fits;
  // The existing file is judged by the same lenient decoder that loading uses, so both agree on
  // what is readable and what fell back.
  Status guard = guardReplace(path, kLargeFileLimit, "application folders",
                              [](std::string_view content) {
                                ContentCheck found;
                                auto decoded = decodeAppFoldersLenient(content, found.fallbacks);
                                if (!decoded) found.unusable = decoded.error();
                                return found;
                              });
  if (!guard) return guard;
  Status st = writeFileAtomically(path, encoded, 0644);
  if (!st) return st.error().wrap("write app folders");
  return Status::Ok();
}

Result<int64_t> appFoldersModifiedUnixMilli(const std::string& path) { return modifiedUnixMilli(path); }

}  // namespace calventa::app
