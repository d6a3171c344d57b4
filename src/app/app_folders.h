// The application folder store: "app_folders.json" in the configuration folder.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/stored_file.h"
#include "common/environment.h"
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
// The file's reading: a value that does not fit falls back alone (an entry
// that is not an object is left out) and is noted in fallbacks; only text
// that is not JSON or not a list is an error.
Result<std::vector<AppFolder>> decodeAppFoldersLenient(std::string_view text,
                                                       std::vector<Fallback>& fallbacks);
// Trims member paths, drops empty ones and merges duplicates within each folder.
std::vector<AppFolder> normalizeAppFolders(std::vector<AppFolder> folders);
// The file's bytes: two-space indent, "[]" when empty, no final line break,
// and "<", ">", "&", U+2028, U+2029 escaped.
std::string encodeAppFolders(const std::vector<AppFolder>& folders);

// What a save accepts: more folders, or longer texts, than any launcher
// makes are refused with an error saying which bound was passed.
inline constexpr size_t kMaxAppFolders = 1000;
inline constexpr size_t kMaxAppFolderMembers = 10000;
inline constexpr size_t kMaxAppFolderNameChars = 200;
inline constexpr size_t kMaxAppFolderIDBytes = 200;
inline constexpr size_t kMaxAppFolderPathBytes = 4096;
inline constexpr size_t kMaxAppFolderIconBytes = size_t{1} << 20;
Status checkAppFolderLimits(const std::vector<AppFolder>& folders);

// "app_folders.json" in env's configuration folder (created).
Result<std::string> appFoldersFilePath(const Environment& env);
// No file gives the empty list; a file that is not a regular file, is over
// 16 MiB or cannot be decoded is an error.
Result<std::vector<AppFolder>> loadAppFoldersFile(const std::string& path);
// Refuses folders past the bounds above or whose file would be larger than
// its reader accepts (16 MiB); refuses, with an error naming the file, to
// write over a file that exists but cannot be read or decoded; keeps "app_folders.json.bad-<time>" before
// replacing one whose values partly fell back.
Status saveAppFoldersFile(const std::string& path, const std::vector<AppFolder>& folders);
// Milliseconds since the Unix epoch; 0 when there is no file.
Result<int64_t> appFoldersModifiedUnixMilli(const std::string& path);

}  // namespace calventa::app
