// An owner marker in memory, with the live processes a test names.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>

#include "platform/owner_marker.h"

namespace calventa::testing {

class MemoryMarker final : public platform::OwnerMarker {
 public:
  std::optional<std::string> text;
  bool saveFails = false;
  platform::ProcessOwner self{100, "boot/1"};
  std::set<std::pair<int64_t, std::string>> alive;
  Result<std::optional<std::string>> Load() override { return text; }
  Status Save(const std::string& t) override {
    if (saveFails) return Error("disk full");
    text = t;
    return Status::Ok();
  }
  Status Remove() override {
    text.reset();
    return Status::Ok();
  }
  platform::ProcessOwner Self() override { return self; }
  bool Alive(const platform::ProcessOwner& o) override { return alive.count({o.pid, o.instance}) > 0; }
  nlohmann::json json() const { return nlohmann::json::parse(*text); }
};

}  // namespace calventa::testing
