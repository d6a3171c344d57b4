// Showing and hiding the desktop manager's own icons.
#pragma once

#include "common/result.h"

namespace calventa::platform {

class DesktopIcons {
 public:
  virtual ~DesktopIcons() = default;
  virtual Result<bool> Visible() = 0;
  virtual Status SetVisible(bool visible) = 0;
};

}  // namespace calventa::platform
