// What the parts ask of the controller as a whole: the parts report state
// changes to one sink; the page's methods and outside events use the rest.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "app/ui_state.h"

namespace calventa::sidebar {
class Service;
}

namespace calventa::app {

class StateSink {
 public:
  // The state changed: build it and send it to the page (when one is ready).
  virtual void emitState() = 0;

 protected:
  ~StateSink() = default;
};

class ControllerOps : public StateSink {
 public:
  virtual UIState GetState() = 0;
  // The state with the number of the latest push it is as new as.
  virtual nlohmann::ordered_json sequencedState() = 0;
  // Null until the shell process has started it.
  virtual std::shared_ptr<sidebar::Service> sidebar() = 0;
  virtual void QuitApp() = 0;

 protected:
  ~ControllerOps() = default;
};

}  // namespace calventa::app
