// Runs a block under a locale whose decimal point is a comma, as a GTK
// process of a German user does.
#pragma once

#include <string>

namespace sidebar_test {

class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  // False when no such locale could be built here (the test then skips).
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace sidebar_test
