// Showing and hiding the desktop manager's own icons.
#pragma once

#include <string>

#include "common/result.h"

namespace calventa::platform {

class DesktopIcons {
 public:
  virtual ~DesktopIcons() = default;
  virtual Result<bool> Visible() = 0;
  virtual Status SetVisible(bool visible) = 0;

  // The desktop's own setting now, as text that RestoreSetting (possibly in a
  // later process) puts back exactly. Backends whose setting is more than
  // on/off override both.
  virtual Result<std::string> CurrentSetting() {
    auto visible = Visible();
    if (!visible) return visible.error();
    return std::string(*visible ? "visible" : "hidden");
  }
  virtual Status RestoreSetting(const std::string& setting) {
    return SetVisible(setting != "hidden");
  }
};

}  // namespace calventa::platform
