// Reading the user's files safely and replacing our own files whole.
//
// Everything read from the user's folders goes through readRegularFile: a
// FIFO, device or folder under a file's name must never hang or exhaust the
// program, and a file past its limit is an error, not an allocation.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace calventa {

// Settings, desktop entries, ".hidden" lists.
inline constexpr size_t kSmallFileLimit = size_t{1} << 20;
// Application folders (icons inline) and the sidebar cache.
inline constexpr size_t kLargeFileLimit = size_t{16} << 20;

enum class ReadFailure {
  None,
  NotFound,    // nothing at the path (or a missing folder on the way)
  NotRegular,  // a FIFO, socket, device or folder
  TooLarge,    // more than the limit
  Unreadable,  // permissions or an I/O error
};

// The whole content of the regular file at path (links are followed), at
// most limit bytes. Never blocks on a FIFO or device: the file is opened
// non-blocking and checked with fstat before anything is read. why, when
// given, tells the kind of failure.
Result<std::string> readRegularFile(const std::string& path, size_t limit,
                                    ReadFailure* why = nullptr);

// Replaces path with data so that no reader ever sees a partial file: a
// uniquely named file in the same folder is written, flushed to disk and
// renamed over it; on any failure it is removed and path is untouched. An
// existing file keeps its permission bits, a new one gets mode (less the
// umask). A link at path is followed: its target is replaced.
Status writeFileAtomically(const std::string& path, std::string_view data, mode_t mode);

// Keeps data beside path as "<path>.bad-<UTC time>" (mode 600, never
// overwriting an earlier copy) and gives the copy's path.
Result<std::string> keepCopyAside(const std::string& path, std::string_view data);

// Creates dir and its missing parents with mode; an existing folder is fine.
Status makeDirectories(const std::string& dir, mode_t mode);

// Removes the plain files and links directly in dir whose names match and
// that were last changed more than olderThan ago; never a folder, and a link
// goes as a link. Gives how many went.
size_t removeOldFilesNamed(const std::string& dir, const std::function<bool(const std::string&)>& matches,
                           std::chrono::seconds olderThan);

// "1 MiB", "16 MiB", "512 bytes".
std::string formatByteSize(size_t bytes);

}  // namespace calventa
