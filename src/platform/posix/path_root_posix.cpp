#include "desktop/paths.h"

namespace calventa::desktop {

size_t pathRootLength(std::string_view path) { return !path.empty() && path.front() == '/' ? 1 : 0; }

}  // namespace calventa::desktop
