// The inventory part of the state, encoded once per snapshot: a push that
// does not change the inventory (a transition, a sidebar refresh) reuses the
// text, and the shell may skip sending it when the page has that version.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/item.h"

namespace calventa::app {

struct EncodedPart {
  std::shared_ptr<const std::string> json;  // ASCII JSON, safe inside a script
  uint64_t version = 0;                     // changes whenever json does
};

class DesktopPartCache {
 public:
  // The encoding of snapshot; encoded anew only when it is not the snapshot
  // encoded last. A null snapshot encodes as the empty one.
  EncodedPart encode(const std::shared_ptr<const desktop::Snapshot>& snapshot);

 private:
  std::mutex mu_;
  std::shared_ptr<const desktop::Snapshot> source_;  // held so that its address stays unique
  EncodedPart last_;
  uint64_t nextVersion_ = 1;
};

}  // namespace calventa::app
