#include "app/state_parts.h"

#include <nlohmann/json.hpp>

namespace calventa::app {

EncodedPart DesktopPartCache::encode(const std::shared_ptr<const desktop::Snapshot>& snapshot) {
  std::lock_guard lock(mu_);
  if (last_.json && source_ == snapshot) return last_;
  nlohmann::ordered_json j = snapshot ? nlohmann::ordered_json(*snapshot)
                                      : nlohmann::ordered_json(desktop::Snapshot{});
  // Dropped before the new text is made: one encoded copy at a time.
  last_.json.reset();
  source_ = snapshot;
  last_.json = std::make_shared<const std::string>(
      j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace));
  last_.version = nextVersion_++;
  return last_;
}

}  // namespace calventa::app
