#include "common/rect.h"

#include "common/strings.h"

namespace calventa {

std::string Rect::str() const {
  return strprintf("{Left:%lld Top:%lld Right:%lld Bottom:%lld}", static_cast<long long>(Left),
                   static_cast<long long>(Top), static_cast<long long>(Right),
                   static_cast<long long>(Bottom));
}

}  // namespace calventa
