// The inventory part of the state, encoded item by item and once per
// snapshot. An item whose encoding did not change keeps the string of the
// snapshot before, so the process holds one encoded copy of the inventory,
// and the shell can send the page only the items that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/list_part.h"
#include "desktop/item.h"

namespace calventa::app {

class DesktopPartCache {
 public:
  // The encoding of snapshot ("items" keyed by "id"); encoded anew only when
  // it is not the snapshot encoded last, and a new version only when the
  // encoding differs. A null snapshot encodes as the empty one.
  std::shared_ptr<const ListPart> encode(const std::shared_ptr<const desktop::Snapshot>& snapshot);

 private:
  std::mutex mu_;
  std::shared_ptr<const desktop::Snapshot> source_;  // held so that its address stays unique
  std::shared_ptr<const ListPart> last_;
  uint64_t nextVersion_ = 1;
};

}  // namespace calventa::app
