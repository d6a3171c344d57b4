// File-system queries of the scans.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/result.h"

namespace calventa::desktop {

// One state of a file. Any write, replacement (even by a file of the same
// time), rename onto its name, or change of its mode or owner gives another
// key: the kernel moves ctime on each of them, and nobody can set it back.
struct FileKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtimeUnixNano = 0;
  int64_t ctimeUnixNano = 0;
  bool operator==(const FileKey&) const = default;
};

struct FileStat {
  bool isDirectory = false;
  bool isRegular = false;
  bool isSymlink = false;
  int64_t mtimeUnixNano = 0;
  bool ownerExecutable = false;
  FileKey key;
};

// Empty when nothing exists at path; an error for any other failure.
Result<std::optional<FileStat>> statPath(const std::string& path, bool followLinks);
// The entry names of a folder, sorted in byte order.
Result<std::vector<std::string>> listFolder(const std::string& dir);
// Names listed in the folder's ".hidden" file, one per line.
std::unordered_set<std::string> readHiddenNames(const std::string& dir);

// A folder held open while its entries are looked at: each entry is then
// found by its name alone, not by walking the whole path again.
class OpenFolder {
 public:
  // The folder's entries, sorted in byte order; errors as listFolder's.
  static Result<OpenFolder> open(const std::string& dir);
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  const std::vector<std::string>& names() const { return names_; }
  // statPath of one entry of the folder.
  Result<std::optional<FileStat>> stat(const std::string& name, bool followLinks) const;

 private:
  OpenFolder() = default;
  intptr_t fd_ = -1;  // a descriptor or handle of the backend
  std::string path_;
  std::vector<std::string> names_;
};

}  // namespace calventa::desktop
