// X errors on a display this process opened for itself are recorded for the
// code that made the request instead of ending the process. Errors of every
// other display still reach the handler that was installed before.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace calventa::platform {

struct XErrorRecord {
  int code = 0;  // BadAccess, BadValue, ...
  std::string text;
};

// Registers a display for its lifetime; use one per private Display.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server to answer every request sent so far, then hands over
  // and forgets the errors they caused.
  std::vector<XErrorRecord> sync();

 private:
  Display* display_;
};

}  // namespace calventa::platform
