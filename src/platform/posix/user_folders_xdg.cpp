// The freedesktop base folders: $XDG_*_HOME when absolute, else the folder
// under $HOME; the runtime folder only from $XDG_RUNTIME_DIR.
#include "common/user_folders.h"

#include <optional>

namespace calventa {

namespace {

std::optional<std::string> absolute(const Environment& env, const char* name) {
  auto v = env.get(name);
  if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
  std::string path = *v;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> homeFolder(const Environment& env, const char* variable, const char* underHome) {
  if (auto xdg = absolute(env, variable)) return *xdg;
  if (auto home = absolute(env, "HOME")) return (*home == "/" ? "" : *home) + underHome;
  return Error(std::string("neither $") + variable + " nor $HOME is set");
}

}  // namespace

UserFolders userFoldersFor(const Environment& env) {
  UserFolders f;
  f.config = homeFolder(env, "XDG_CONFIG_HOME", "/.config");
  f.state = homeFolder(env, "XDG_STATE_HOME", "/.local/state");
  f.data = homeFolder(env, "XDG_DATA_HOME", "/.local/share");
  f.cache = homeFolder(env, "XDG_CACHE_HOME", "/.cache");
  if (auto runtime = absolute(env, "XDG_RUNTIME_DIR")) f.runtime = *runtime;
  else f.runtime = Error("$XDG_RUNTIME_DIR is not set");
  return f;
}

}  // namespace calventa
