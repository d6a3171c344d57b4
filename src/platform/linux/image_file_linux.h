// Decoding images that others named (icon files, photos on the desktop)
// without letting one file hang, flood or exhaust the shell.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "platform/linux/gobject_ptr.h"

namespace calventa::platform {

struct ImageLimits {
  size_t maxFileBytes = 0;
  // Formats that are decoded whole before they are scaled (PNG, GIF, ...)
  // are refused above this many pixels; JPEG and SVG decode at the size
  // asked for and may declare up to scaledMaxPixels.
  int64_t maxPixels = 0;
  int64_t scaledMaxPixels = 0;
};

// Icons are drawn at 256 px at most: a larger icon file is a mistake or a bomb.
inline constexpr ImageLimits kIconFileLimits{size_t{4} << 20, int64_t{2048} * 2048,
                                             int64_t{8192} * 8192};
// Photos: a camera's full picture, not a poster scan.
inline constexpr ImageLimits kPhotoLimits{size_t{64} << 20, int64_t{50'000'000},
                                          int64_t{400'000'000}};

struct DecodedImage {
  GPtr<GdkPixbuf> pixbuf;  // fits in fit x fit, aspect kept, never enlarged
  int64_t mtimeSec = 0;    // of the file as it was read
  int64_t size = 0;
  std::string mimeType;    // of the format that decoded it
};

enum class DecodeFailure {
  None,
  NotRegular,  // missing, a FIFO, device or folder
  TooLarge,    // file bytes or declared pixels past the limits
  Invalid,     // not an image any loader accepts
};

// Opens path without blocking (links followed, then checked to be a regular
// file), reads it in chunks and decodes it scaled to fit. why tells the kind
// of failure.
Result<DecodedImage> decodeImageFile(const std::string& path, int fit, const ImageLimits& limits,
                                     DecodeFailure* why = nullptr);

}  // namespace calventa::platform
