// The Windows places: settings roam with the user (%APPDATA%), what a later
// run must find and what can be made again stay on this machine
// (%LOCALAPPDATA%), logs go to the temp folder.
#include "common/user_folders.h"

#include <optional>

namespace calventa {

namespace {

bool isAbsolute(const std::string& p) {
  return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) ||
         (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'));
}

Result<std::string> folder(const Environment& env, const char* name) {
  auto v = env.get(name);
  if (!v || !isAbsolute(*v)) return Error(std::string("%") + name + "% is not set");
  std::string path = *v;
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

UserFolders userFoldersFor(const Environment& env) {
  UserFolders f;
  f.config = folder(env, "APPDATA");
  f.state = folder(env, "LOCALAPPDATA");
  f.cache = folder(env, "LOCALAPPDATA");
  f.runtime = folder(env, "TEMP");
  if (!f.runtime) f.runtime = folder(env, "TMP");
  return f;
}

}  // namespace calventa
