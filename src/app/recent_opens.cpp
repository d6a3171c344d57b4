#include "app/recent_opens.h"

#include <algorithm>

#include "app/settings_store.h"
#include "common/debug_log.h"
#include "common/file_io.h"
#include "common/strings.h"

namespace calventa::app {

namespace {

bool usableKey(const std::string& key) { return !key.empty() && key.size() <= RecentOpens::kMaxKeyBytes; }

int64_t numberOr(const nlohmann::json& row, const char* name, int64_t fallback) {
  auto it = row.find(name);
  if (it == row.end() || !it->is_number()) return fallback;
  double v = it->get<double>();
  if (!(v >= 0) || v > 9.0e15) return fallback;  // NaN, negative, beyond exact integers
  return static_cast<int64_t>(v);
}

}  // namespace

std::vector<RecentOpen> decodeRecentOpens(const nlohmann::json& j) {
  std::vector<RecentOpen> out;
  if (!j.is_array()) return out;
  for (const auto& row : j) {
    if (out.size() >= RecentOpens::kMaxEntries) break;
    if (!row.is_object()) continue;
    auto key = row.find("key");
    if (key == row.end() || !key->is_string() || !usableKey(key->get_ref<const std::string&>())) continue;
    const std::string& k = key->get_ref<const std::string&>();
    if (std::any_of(out.begin(), out.end(), [&](const RecentOpen& r) { return r.key == k; })) continue;
    int64_t count = std::clamp<int64_t>(numberOr(row, "count", 1), 1, RecentOpens::kMaxCount);
    out.push_back({k, count, numberOr(row, "last", 0)});
  }
  return out;
}

nlohmann::ordered_json encodeRecentOpens(const std::vector<RecentOpen>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : list) out.push_back({{"key", r.key}, {"count", r.count}, {"last", r.lastUnixMilli}});
  return out;
}

void RecentOpens::loadOnce() {
  if (loaded_) return;
  loaded_ = true;
  auto path = configPath(dir_, kFileName);
  if (!path) return;
  ReadFailure why = ReadFailure::None;
  auto text = readRegularFile(*path, kReadLimit, &why);
  if (!text) {
    if (why != ReadFailure::NotFound)
      debugPrintf("recent opens: %s unreadable (%s); starting afresh", path->c_str(), text.error().message().c_str());
    return;
  }
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("opens") || !j["opens"].is_array()) {
    debugPrintf("recent opens: %s is not a list of opens; starting afresh", path->c_str());
    return;
  }
  list_ = decodeRecentOpens(j["opens"]);
  std::stable_sort(list_.begin(), list_.end(),
                   [](const RecentOpen& a, const RecentOpen& b) { return a.lastUnixMilli > b.lastUnixMilli; });
}

std::vector<RecentOpen> RecentOpens::list() {
  std::lock_guard lock(mu_);
  loadOnce();
  return list_;
}

Status RecentOpens::record(const std::vector<RecentOpen>& opens, int64_t nowUnixMilli) {
  if (opens.empty()) return Status::Ok();
  if (opens.size() > kMaxEntries) return errorf("recent opens: %zu entries, at most %zu", opens.size(), kMaxEntries);
  for (const auto& o : opens)
    if (!usableKey(o.key)) return Error("recent opens: an empty or oversized key");
  std::lock_guard lock(mu_);
  loadOnce();
  for (const auto& o : opens) {
    const int64_t last = std::clamp<int64_t>(o.lastUnixMilli, 0, std::max<int64_t>(nowUnixMilli, 0));
    const int64_t count = std::clamp<int64_t>(o.count, 1, kMaxCount);
    auto it = std::find_if(list_.begin(), list_.end(), [&](const RecentOpen& r) { return r.key == o.key; });
    RecentOpen merged{o.key, count, last};
    if (it != list_.end()) {
      merged.count = std::min(kMaxCount, it->count + count);
      merged.lastUnixMilli = std::max(it->lastUnixMilli, last);
      list_.erase(it);
    }
    list_.push_back(std::move(merged));
  }
  std::stable_sort(list_.begin(), list_.end(),
                   [](const RecentOpen& a, const RecentOpen& b) { return a.lastUnixMilli > b.lastUnixMilli; });
  if (list_.size() > kMaxEntries) list_.resize(kMaxEntries);
  auto path = configFile(dir_, kFileName);
  if (!path) return path.error().wrap("recent opens");
  nlohmann::ordered_json doc = {{"version", 1}, {"opens", encodeRecentOpens(list_)}};
  Status st = writeFileAtomically(*path, doc.dump(1) + "\n", 0600);
  if (!st) return st.error().wrap("recent opens");
  return Status::Ok();
}

}  // namespace calventa::app
