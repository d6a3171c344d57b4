// Themed icons and photos' thumbnails on Linux.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_icons.h"

namespace calventa::platform {

struct FileIconsOptions {
  // $XDG_CACHE_HOME, whose thumbnails folder is shared with file managers;
  // empty: GLib's.
  std::string cacheHome;
  // Pixels an icon is drawn at; 0: the size for a screen scale of 1.
  int pixelSize = 0;
  // Folders icon themes and unthemed icons are looked up in, in order;
  // empty: GTK's ($XDG_DATA_HOME/icons, ~/.icons, $XDG_DATA_DIRS/icons, then pixmaps).
  std::vector<std::string> iconFolders;
};

// Pixels an icon is drawn at for a screen scale: the page's largest icon box
// times the scale, in steps of 32, at most 256.
int IconPixelSizeForScale(double scale);

// Themed icons (GtkIconTheme, one private instance behind a lock); needs no
// display. Photos get their thumbnail, made in the background when missing.
std::shared_ptr<FileIcons> NewLinuxFileIcons(FileIconsOptions options = {});

}  // namespace calventa::platform
