// Small GKeyFile helpers shared by the desktop-entry readers.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "common/result.h"

namespace calventa::platform {

struct KeyFileDeleter {
  void operator()(GKeyFile* kf) const { g_key_file_free(kf); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The message of err, which is freed.
std::string takeGError(GError* err);
Result<KeyFilePtr> loadKeyFile(const std::string& path);
// A string key of the group, trimmed; empty when missing.
std::string keyString(GKeyFile* kf, const char* group, const char* key);
std::string keyLocaleString(GKeyFile* kf, const char* group, const char* key);
bool keyBool(GKeyFile* kf, const char* group, const char* key);
// Whether the entry can be started: a link with a URL, or an application
// whose TryExec and Exec programs are installed (found on PATH, or an
// executable absolute path). The menu lists and the launcher runs only
// entries that pass, so no dead tile is ever shown.
Status checkStartable(GKeyFile* kf);

}  // namespace calventa::platform
