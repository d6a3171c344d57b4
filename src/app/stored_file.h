// Our JSON files in the configuration folder (settings, application
// folders): what reading one found, and the rule that a file the user could
// lose work in is never written over blindly.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "common/result.h"

namespace calventa::app {

// One value that could not be used and fell back to its default: the key
// (a path such as "sidebar.weatherLocation.latitude") and why.
struct Fallback {
  std::string key;
  std::string reason;
};

// What decoding a file's content found.
struct ContentCheck {
  // Set when the content as a whole cannot be used (not JSON, wrong shape).
  Status unusable;
  std::vector<Fallback> fallbacks;
};

// The fallbacks as "key: reason; key: reason".
std::string describeFallbacks(const std::vector<Fallback>& fallbacks);

// Writes one debug-log line about a stored file's problems, but only when
// they differ from the last ones logged for that file: the settings watcher
// reads the file every 900 ms.
void logStoredFileProblems(const std::string& path, const std::string& problems);

// An error unless encoded is within limit, the most its reader accepts: a
// file written past it would be refused at every later start.
Status fitsReadLimit(std::string_view encoded, size_t limit, const char* what);

// Call before replacing the file at path. Nothing there, or only white
// space: go ahead. A file that cannot be read (a FIFO, a folder, too large,
// no permission) or whose content is unusable: an error naming the file, and
// the file stays as it is. A file whose values partly fell back: a copy is
// kept beside it ("<name>.bad-<time>") before it may be replaced.
// what names the file's role in the messages ("settings").
Status guardReplace(const std::string& path, size_t limit, const char* what,
                    const std::function<ContentCheck(std::string_view)>& check);

}  // namespace calventa::app
