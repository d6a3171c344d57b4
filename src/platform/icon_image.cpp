#include "platform/icon_image.h"

#include <algorithm>
#include <cmath>

namespace calventa::platform {

namespace {

uint8_t channel(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

struct WeightedColor {
  double r = 0, g = 0, b = 0, a = 0;

  void add(const NRGBAImage& src, int x, int y, double weight) {
    if (weight <= 0) return;
    const uint8_t* p = src.at(x, y);
    double alpha = p[3] / 255.0;
    r += p[0] * alpha * weight;
    g += p[1] * alpha * weight;
    b += p[2] * alpha * weight;
    a += alpha * weight;
  }

  void write(uint8_t* out) const {
    if (a <= 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
      return;
    }
    out[0] = channel(r / a);
    out[1] = channel(g / a);
    out[2] = channel(b / a);
    out[3] = channel(a * 255);
  }
};

// The source coordinate of destination index i, corners aligned.
double sourceCoord(int i, int srcLen, int dstLen) {
  if (dstLen > 1) return static_cast<double>(i) * (srcLen - 1) / (dstLen - 1);
  return (srcLen - 1) * 0.5;
}

}  // namespace

bool iconOpaqueBounds(const NRGBAImage& image, PixelRect& bounds) {
  int minX = image.width, minY = image.height, maxX = -1, maxY = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y)[3] == 0) continue;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return false;
  bounds = PixelRect{minX, minY, maxX + 1, maxY + 1};
  return true;
}

NRGBAImage normalizeIconImage(const NRGBAImage& source) {
  PixelRect bounds;
  if (!iconOpaqueBounds(source, bounds)) return source;
  int size = source.width;
  if (size <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return source;
  int margin = std::max(size / 10, 8);
  int box = std::max(size - 2 * margin, 1);
  int longest = std::max(bounds.width(), bounds.height());
  int targetWidth = std::max(bounds.width() * box / longest, 1);
  int targetHeight = std::max(box * bounds.height() / longest, 1);
  int offsetX = (size - targetWidth) / 2;
  int offsetY = (size - targetHeight) / 2;
  NRGBAImage out(size, size);
  resizeNRGBA(out, PixelRect{offsetX, offsetY, offsetX + targetWidth, offsetY + targetHeight},
              source, bounds);
  return out;
}

void resizeNRGBA(NRGBAImage& dst, const PixelRect& dr, const NRGBAImage& src, const PixelRect& sr) {
  int dw = dr.width(), dh = dr.height(), sw = sr.width(), sh = sr.height();
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  for (int i = 0; i < dh; ++i) {
    double sy = sourceCoord(i, sh, dh);
    int y0 = sr.y0 + static_cast<int>(std::floor(sy));
    int y1 = std::min(y0 + 1, sr.y1 - 1);
    double wy = sy - std::floor(sy);
    for (int j = 0; j < dw; ++j) {
      double sx = sourceCoord(j, sw, dw);
      int x0 = sr.x0 + static_cast<int>(std::floor(sx));
      int x1 = std::min(x0 + 1, sr.x1 - 1);
      double wx = sx - std::floor(sx);
      WeightedColor c;
      c.add(src, x0, y0, (1 - wy) * (1 - wx));
      c.add(src, x1, y0, (1 - wy) * wx);
      c.add(src, x0, y1, (1 - wx) * wy);
      c.add(src, x1, y1, wx * wy);
      c.write(dst.at(dr.x0 + j, dr.y0 + i));
    }
  }
}

}  // namespace calventa::platform
