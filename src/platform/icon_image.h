// Icon normalisation: crop the transparent border, scale the visible part
// to a fixed share of the square, centred. Plain pixel arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calventa::platform {

// Non-premultiplied RGBA, rows top to bottom.
struct NRGBAImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pix;  // width * height * 4

  NRGBAImage() = default;
  NRGBAImage(int w, int h) : width(w), height(h), pix(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* at(int x, int y) { return &pix[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &pix[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Inclusive minimum, exclusive maximum.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool operator==(const PixelRect&) const = default;
};

inline constexpr int kIconSize = 256;

// The smallest rectangle holding every pixel with alpha other than 0.
bool iconOpaqueBounds(const NRGBAImage& image, PixelRect& bounds);
NRGBAImage normalizeIconImage(const NRGBAImage& source);
// Bilinear, corner-aligned, alpha-weighted.
void resizeNRGBA(NRGBAImage& dst, const PixelRect& dr, const NRGBAImage& src, const PixelRect& sr);

}  // namespace calventa::platform
