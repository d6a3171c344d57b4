// Icons of files, folders and application entries as PNG data URIs.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace calventa::platform {

// Told when a file's picture changed while the file did not: a photo's
// thumbnail was made, or could not be.
class IconListener {
 public:
  virtual ~IconListener() = default;
  // On a backend thread; must not call back into the icons it listens to.
  virtual void IconsChanged(const std::vector<std::string>& paths) = 0;
};

class FileIcons {
 public:
  virtual ~FileIcons() = default;
  // "data:image/png;base64,..." of a cropped, centred square icon.
  virtual Result<std::string> IconDataURI(const std::string& path, bool isDirectory) = 0;
  // The same icon as PNG bytes. An empty result (not an error) says this
  // backend offers data URIs only.
  virtual Result<std::string> IconPNG(const std::string&, bool) { return std::string(); }

  // Backends that make pictures in the background (photos' thumbnails) tell
  // their listeners when one is ready. Once RemoveListener returns, no call
  // to that listener runs or starts.
  virtual void AddListener(IconListener*) {}
  virtual void RemoveListener(IconListener*) {}
  // Blocks until the pictures being made in the background are done; for
  // tools that print one inventory.
  virtual void WaitForPictures() {}
  // The screen's scale: icons are drawn at the size the page shows them
  // times this, sharp on a HiDPI screen and no larger than needed. True when
  // the pixel size changed, so icons drawn before are stale.
  virtual bool SetScreenScale(double) { return false; }
};

}  // namespace calventa::platform
