#include "app/app_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "app/app_settings.h"
#include "app/json_fields.h"
#include "common/strings.h"

namespace calventa::app {

namespace jf = jsonfields;
using nlohmann::ordered_json;

void to_json(ordered_json& j, const AppFolderItem& item) {
  j = ordered_json::object();
  j["path"] = item.Path;
  if (!item.Name.empty()) j["name"] = item.Name;
  if (!item.IconDataURI.empty()) j["iconDataURI"] = item.IconDataURI;
}

void to_json(ordered_json& j, const AppFolder& folder) {
  j = ordered_json::object();
  j["id"] = folder.ID;
  j["name"] = folder.Name;
  if (!folder.ItemPaths.empty()) j["itemPaths"] = folder.ItemPaths;
  if (!folder.Items.empty()) j["items"] = folder.Items;
}

namespace {

Status decodeItem(const ordered_json& v, AppFolderItem& item) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_object()) return jf::typeError(v, "items", "object");
  for (auto [key, field] : {std::pair{"path", &item.Path}, std::pair{"name", &item.Name},
                            std::pair{"iconDataURI", &item.IconDataURI}}) {
    Status st = jf::eachField(v, key, [&](const ordered_json& f) {
      return jf::decodeString(f, *field, key);
    });
    if (!st) return st;
  }
  return Status::Ok();
}

Status decodeFolder(const ordered_json& v, AppFolder& folder) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_object()) return jf::typeError(v, "folder", "object");
  for (auto [key, field] : {std::pair{"id", &folder.ID}, std::pair{"name", &folder.Name}}) {
    Status st = jf::eachField(v, key, [&](const ordered_json& f) {
      return jf::decodeString(f, *field, key);
    });
    if (!st) return st;
  }
  Status st = jf::eachField(v, "itemPaths", [&](const ordered_json& f) {
    return jf::decodeStringList(f, folder.ItemPaths, "itemPaths");
  });
  if (!st) return st;
  return jf::eachField(v, "items", [&](const ordered_json& f) -> Status {
    if (f.is_null()) {
      folder.Items.clear();
      return Status::Ok();
    }
    if (!f.is_array()) return jf::typeError(f, "items", "list of objects");
    std::vector<AppFolderItem> items(f.size());
    for (size_t i = 0; i < f.size(); ++i) {
      Status itemStatus = decodeItem(f[i], items[i]);
      if (!itemStatus) return itemStatus;
    }
    folder.Items = std::move(items);
    return Status::Ok();
  });
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

Result<std::vector<AppFolder>> decodeAppFolders(const ordered_json& j) {
  std::vector<AppFolder> folders;
  if (j.is_null()) return folders;
  if (!j.is_array()) return jf::typeError(j, "folders", "list of objects");
  folders.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    Status st = decodeFolder(j[i], folders[i]);
    if (!st) return st.error();
  }
  return folders;
}

Result<std::vector<AppFolder>> decodeAppFoldersText(std::string_view text) {
  auto parsed = jf::parse(text);
  if (!parsed) return parsed.error();
  return decodeAppFolders(*parsed);
}

std::vector<AppFolder> normalizeAppFolders(std::vector<AppFolder> folders) {
  for (auto& folder : folders) {
    std::vector<AppFolderItem> members;
    std::unordered_map<std::string, size_t> seen;
    auto add = [&](const std::string& rawPath, const std::string& name, const std::string& icon) {
      std::string path = trimSpace(rawPath);
      if (path.empty()) return;
      auto [it, fresh] = seen.try_emplace(path, members.size());
      if (fresh) members.push_back(AppFolderItem{path, "", ""});
      AppFolderItem& m = members[it->second];
      // The first value given wins; later occurrences only fill gaps.
      if (m.Name.empty()) m.Name = trimSpace(name);
      if (m.IconDataURI.empty()) m.IconDataURI = trimSpace(icon);
    };
    for (const auto& item : folder.Items) add(item.Path, item.Name, item.IconDataURI);
    for (const auto& path : folder.ItemPaths) add(path, "", "");
    folder.ItemPaths.clear();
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
  replaceAll(out, "<", "\\u003c");
  replaceAll(out, ">", "\\u003e");
  replaceAll(out, "\xE2\x80\xA8", "\\u2028");
  replaceAll(out, "\xE2\x80\xA9", "\\u2029");
  return out;
}

Result<std::string> appFoldersFilePath() {
  auto dir = appConfigDir();
  if (!dir) return dir.error();
  return *dir + "/app_folders.json";
}

Result<std::vector<AppFolder>> loadAppFoldersFile(const std::string& path) {
  bool notFound = false;
  auto content = readFileContents(path, &notFound);
  if (!content) {
    if (notFound) return std::vector<AppFolder>{};
    return content.error();
  }
  auto folders = decodeAppFoldersText(*content);
  if (!folders) return folders.error().wrap("decode app folders");
  return normalizeAppFolders(std::move(*folders));
}

Status saveAppFoldersFile(const std::string& path, const std::vector<AppFolder>& folders) {
  std::string encoded = encodeAppFolders(normalizeAppFolders(folders));
  Status st = replaceFileContents(path, encoded, 0644);
  if (!st) return st.error().wrap("write app folders");
  return Status::Ok();
}

Result<int64_t> appFoldersModifiedUnixMilli(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return int64_t{0};
    return errorf("stat %s: %s", path.c_str(), std::strerror(errno));
  }
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<int64_t>(st.st_mtim.tv_nsec) / 1000000;
}

}  // namespace calventa::app
