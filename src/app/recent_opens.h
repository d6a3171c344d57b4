// What the user opened from the panel lately and how often: the search
// ranks the habitual one first among equal matches. One small file in the
// configuration folder, capped; a missing, damaged or oversized file is a
// fresh start, never an error.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace calventa::app {

struct RecentOpen {
  std::string key;            // the item's path
  int64_t count = 1;          // opens, at least 1
  int64_t lastUnixMilli = 0;  // the latest open

  bool operator==(const RecentOpen&) const = default;
};

class RecentOpens {
 public:
  static constexpr const char* kFileName = "recent_opens.json";
  static constexpr size_t kMaxEntries = 200;
  static constexpr size_t kMaxKeyBytes = 4096;
  static constexpr int64_t kMaxCount = 1000000;
  // 200 keys at their longest, with room for the numbers and the JSON.
  static constexpr size_t kReadLimit = 1024 * 1024;

  // configDir: where the file lives; an error keeps the record for this run only.
  explicit RecentOpens(Result<std::string> configDir) : dir_(std::move(configDir)) {}

  // Most recent first.
  std::vector<RecentOpen> list();

  // Merges opens into the record (counts add up, the later time stays; a
  // time after nowUnixMilli counts as now) and writes the file. An entry
  // with an empty or oversized key, or a list longer than the cap, is refused
  // whole: nothing is merged.
  Status record(const std::vector<RecentOpen>& opens, int64_t nowUnixMilli);

 private:
  void loadOnce();

  const Result<std::string> dir_;
  std::mutex mu_;
  bool loaded_ = false;
  std::vector<RecentOpen> list_;  // most recent first
};

// The entries of a stored or sent list: rows that are not objects with a
// usable key are left out, numbers are clamped, a key seen again is left out,
// at most kMaxEntries. Not a list: empty.
std::vector<RecentOpen> decodeRecentOpens(const nlohmann::json& j);
nlohmann::ordered_json encodeRecentOpens(const std::vector<RecentOpen>& list);

}  // namespace calventa::app
