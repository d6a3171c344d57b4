#include "app/orb_place.h"

#include <nlohmann/json.hpp>

#include "common/debug_log.h"
#include "common/file_io.h"
#include "app/settings_store.h"

namespace calventa::app {

namespace {
constexpr size_t kReadLimit = 64 * 1024;
}  // namespace

std::string OrbPlaces::layoutKey(const std::vector<Rect>& monitors) {
  std::string key;
  for (const auto& m : monitors) {
    if (!key.empty()) key += ';';
    key += std::to_string(m.Left) + ',' + std::to_string(m.Top) + ',' + std::to_string(m.width()) + 'x' +
           std::to_string(m.height());
  }
  return key;
}

void OrbPlaces::loadOnce() {
  if (loaded_) return;
  loaded_ = true;
  auto path = configPath(dir_, kFileName);
  if (!path) return;
  auto text = readRegularFile(*path, kReadLimit);
  if (!text) return;  // none yet, or unreadable: the default place
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("places") || !j["places"].is_array()) {
    debugPrintf("orb places: %s is not a list of places; starting afresh", path->c_str());
    return;
  }
  for (const auto& p : j["places"]) {
    if (places_.size() >= kMaxLayouts) break;
    if (!p.is_object() || !p.contains("layout") || !p["layout"].is_string()) continue;
    bool whole = true;
    Rect r;
    for (auto [name, field] : {std::pair{"left", &r.Left}, {"top", &r.Top}, {"right", &r.Right}, {"bottom", &r.Bottom}}) {
      if (!p.contains(name) || !p[name].is_number_integer()) whole = false;
      else *field = p[name].get<int64_t>();
    }
    if (!whole || r.empty()) continue;
    places_.emplace_back(p["layout"].get<std::string>(), r);
  }
}

std::optional<Rect> OrbPlaces::find(const std::string& layout) {
  std::lock_guard lock(mu_);
  loadOnce();
  for (const auto& [key, rect] : places_)
    if (key == layout) return rect;
  return std::nullopt;
}

Status OrbPlaces::remember(const std::string& layout, const Rect& orb) {
  if (layout.empty() || orb.empty()) return Error("orb place: no layout or no place");
  std::lock_guard lock(mu_);
  loadOnce();
  if (!places_.empty() && places_.front().first == layout && places_.front().second == orb) return Status::Ok();
  std::erase_if(places_, [&](const auto& p) { return p.first == layout; });
  places_.insert(places_.begin(), {layout, orb});
  if (places_.size() > kMaxLayouts) places_.resize(kMaxLayouts);
  auto path = configFile(dir_, kFileName);
  if (!path) return path.error().wrap("orb place");
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [key, r] : places_)
    list.push_back({{"layout", key}, {"left", r.Left}, {"top", r.Top}, {"right", r.Right}, {"bottom", r.Bottom}});
  nlohmann::ordered_json doc = {{"version", 1}, {"places", list}};
  Status st = writeFileAtomically(*path, doc.dump(1) + "\n", 0600);
  if (!st) return st.error().wrap("orb place");
  return Status::Ok();
}

std::optional<Rect> placeOnMonitors(const std::optional<Rect>& saved, const std::vector<Rect>& monitors) {
  if (!saved || saved->empty()) return std::nullopt;
  for (const auto& m : monitors)
    if (saved->Left >= m.Left && saved->Top >= m.Top && saved->Right <= m.Right && saved->Bottom <= m.Bottom)
      return saved;
  return std::nullopt;
}

}  // namespace calventa::app
