// Where this user's files of each kind belong, as the environment names
// them: one rule set for every caller instead of a lookup each. The backend
// supplies the rules (freedesktop's base folders on Linux). Nothing is
// created here; callers add their own "Calventa" folder.
#pragma once

#include <string>

#include "common/environment.h"
#include "common/result.h"

namespace calventa {

struct UserFolders {
  Result<std::string> config = Error("no configuration folder");  // what the user set
  Result<std::string> state = Error("no state folder");           // what a later run must find again
  Result<std::string> data = Error("no data folder");             // what programs keep for the user
  Result<std::string> cache = Error("no cache folder");           // what can be made again
  Result<std::string> runtime = Error("no runtime folder");       // this login's sockets and logs
};

UserFolders userFoldersFor(const Environment& env);

}  // namespace calventa
