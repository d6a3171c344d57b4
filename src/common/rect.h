// Integer rectangle in screen pixels; Right and Bottom are exclusive.
#pragma once

#include <cstdint>
#include <string>

namespace calventa {

struct Rect {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;

  int64_t width() const { return Right - Left; }
  int64_t height() const { return Bottom - Top; }
  bool empty() const { return width() <= 0 || height() <= 0; }
  bool isZero() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
  bool operator==(const Rect&) const = default;

  // "{Left:10 Top:20 Right:30 Bottom:40}": how a Rect prints in logs and errors.
  std::string str() const;
};

struct Point {
  int64_t X = 0;
  int64_t Y = 0;
  bool operator==(const Point&) const = default;
};

}  // namespace calventa
