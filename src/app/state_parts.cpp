#include "app/state_parts.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

namespace calventa::app {

namespace {

using nlohmann::ordered_json;

constexpr const char* kList = "items";
constexpr const char* kKey = "id";

std::string dump(const ordered_json& j) {
  // ASCII only: the text goes into a script as it is.
  return j.dump(-1, ' ', true, ordered_json::error_handler_t::replace);
}

// The earlier encoding of the element with e's key, when it is the same text.
const EncodedElement* sameBefore(const ListPart* before, size_t index, const EncodedElement& e,
                                 std::unordered_map<std::string_view, size_t>& byKey) {
  if (!before || e.key().empty()) return nullptr;
  const EncodedElement* candidate = nullptr;
  if (index < before->elements.size() && before->elements[index].key() == e.key()) {
    candidate = &before->elements[index];
  } else {
    if (byKey.empty())
      for (size_t i = 0; i < before->elements.size(); ++i) byKey.emplace(before->elements[i].key(), i);
    auto it = byKey.find(e.key());
    if (it != byKey.end()) candidate = &before->elements[it->second];
  }
  return candidate && *candidate->json == *e.json ? candidate : nullptr;
}

}  // namespace

std::shared_ptr<const ListPart> DesktopPartCache::encode(
    const std::shared_ptr<const desktop::Snapshot>& snapshot) {
  std::lock_guard lock(mu_);
  if (last_ && source_ == snapshot) return last_;
  ordered_json j = snapshot ? ordered_json(*snapshot) : ordered_json(desktop::Snapshot{});
  ordered_json items = std::move(j[kList]);
  j[kList] = nullptr;

  auto part = std::make_shared<ListPart>();
  part->listField = kList;
  part->keyField = kKey;
  part->head = dump(j);
  bool unchanged = last_ && last_->head == part->head && last_->elements.size() == items.size();
  std::unordered_map<std::string_view, size_t> byKey;
  part->elements.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EncodedElement e = keyedElement(std::make_shared<const std::string>(dump(items[i])), kKey);
    items[i] = nullptr;
    if (const EncodedElement* before = sameBefore(last_.get(), i, e, byKey)) {
      unchanged = unchanged && before == &last_->elements[i];
      part->elements.push_back(*before);  // the new text goes; one copy stays
    } else {
      unchanged = false;
      part->elements.push_back(std::move(e));
    }
  }
  source_ = snapshot;
  if (unchanged) return last_;  // a rescan that found nothing new
  part->version = nextVersion_++;
  last_ = std::move(part);
  return last_;
}

}  // namespace calventa::app
