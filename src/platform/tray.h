// The notification-area icon and its menu.
#pragma once

#include <memory>
#include <string>

#include "common/bounded_queue.h"
#include "common/result.h"

namespace calventa::platform {

struct TrayEvent {
  std::string type;  // "open_main", "toggle_desktop_icons", "quit"
};

using TrayQueue = BoundedQueue<TrayEvent>;

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Returns once the icon is up or has failed.
  virtual Status Start(const std::string& tooltip, std::shared_ptr<TrayQueue> events) = 0;
  // Waits for the tray to end; the event queue is closed afterwards.
  virtual Status Stop() = 0;
};

}  // namespace calventa::platform
