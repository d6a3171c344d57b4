// Tells when monitors or work areas change: a hidden top-level window on a
// thread of its own hears the system's broadcasts (a message-only window
// would not).
#pragma once

#include <functional>
#include <memory>

namespace calventa::platform {

inline constexpr const wchar_t* kDisplayWatcherClass = L"CalventaDisplayWatcher";

class DisplayChangeWatcher {
 public:
  virtual ~DisplayChangeWatcher() = default;
};

// fn runs on the watcher's thread after a monitor was added, removed or
// changed, or a work area moved (a taskbar moved or resized); the watcher
// ends with the returned object. Null when the window cannot be made.
std::unique_ptr<DisplayChangeWatcher> WatchDisplayChanges(std::function<void()> fn);

}  // namespace calventa::platform
