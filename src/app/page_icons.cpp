// The inventory's icons as the page fetches them by address.
#include "app/app.h"

namespace calventa::app {

std::shared_ptr<const std::string> App::iconPNG(const std::string& hash) {
  if (!desktopService_) return nullptr;
  return desktopService_->iconStore()->Find(hash);
}

}  // namespace calventa::app
