// The application folder store: "app_folders.json" in the configuration folder.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calventa::app {

struct AppFolderItem {
  std::string Path;
  std::string Name;         // left out when empty
  std::string IconDataURI;  // left out when empty
};

struct AppFolder {
  std::string ID;
  std::string Name;
  std::vector<std::string> ItemPaths;  // left out when empty
  std::vector<AppFolderItem> Items;    // left out when empty
};

void to_json(nlohmann::ordered_json& j, const AppFolderItem& item);
void to_json(nlohmann::ordered_json& j, const AppFolder& folder);

// A JSON array of folders (keys in any letter case); null is the empty list.
Result<std::vector<AppFolder>> decodeAppFolders(const nlohmann::ordered_json& j);
Result<std::vector<AppFolder>> decodeAppFoldersText(std::string_view text);
// Trims member paths, drops empty ones and merges duplicates within each folder.
std::vector<AppFolder> normalizeAppFolders(std::vector<AppFolder> folders);
// The file's bytes: two-space indent, "[]" when empty, no final line break,
// and "<", ">", "&", U+2028, U+2029 escaped.
std::string encodeAppFolders(const std::vector<AppFolder>& folders);

Result<std::string> appFoldersFilePath();
// No file gives the empty list.
Result<std::vector<AppFolder>> loadAppFoldersFile(const std::string& path);
Status saveAppFoldersFile(const std::string& path, const std::vector<AppFolder>& folders);
// Milliseconds since the Unix epoch; 0 when there is no file.
Result<int64_t> appFoldersModifiedUnixMilli(const std::string& path);

}  // namespace calventa::app
