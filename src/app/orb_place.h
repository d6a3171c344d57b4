// Where the orb was left, per monitor layout, kept across restarts: the same
// screens bring it back to its place, other screens start at the default.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/rect.h"
#include "common/result.h"

namespace calventa::app {

class OrbPlaces {
 public:
  // The layouts kept; the oldest is forgotten first.
  static constexpr size_t kMaxLayouts = 8;

  static constexpr const char* kFileName = "orb_place.json";

  // configDir: where the file lives; an error keeps the places for this run only.
  explicit OrbPlaces(Result<std::string> configDir) : dir_(std::move(configDir)) {}

  // One text per monitor arrangement: every monitor's rectangle in order.
  static std::string layoutKey(const std::vector<Rect>& monitors);

  // The orb's square last remembered under layout.
  std::optional<Rect> find(const std::string& layout);
  // Writes the file only when the place changed.
  Status remember(const std::string& layout, const Rect& orb);

 private:
  void loadOnce();

  const Result<std::string> dir_;
  std::mutex mu_;
  bool loaded_ = false;
  std::vector<std::pair<std::string, Rect>> places_;  // most recent first
};

// The saved place when it lies whole on one of monitors, else nothing (its
// monitor is gone or moved: the caller takes the default place).
std::optional<Rect> placeOnMonitors(const std::optional<Rect>& saved, const std::vector<Rect>& monitors);

}  // namespace calventa::app
