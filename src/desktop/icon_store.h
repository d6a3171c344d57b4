// Icons by content: each distinct PNG is kept once, under the SHA-256 of its
// bytes, and items carry its address instead of the image. The shell serves
// the addresses to the page; they never change meaning, so the page may cache
// them for good.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace calventa::desktop {

// "calventa://app/icons/"
extern const char* const kIconAddressPrefix;

// The hash named by an icon address ("calventa://app/icons/<hash>.png") or by
// its path on the page's origin ("/icons/<hash>.png"); none for anything else.
std::optional<std::string> IconHashOfAddress(std::string_view address);
std::optional<std::string> IconHashOfPath(std::string_view path);

class IconStore {
 public:
  // Unreferenced icons are dropped once the store holds more than this many
  // bytes: folder copies the page saved may still name them for a while.
  explicit IconStore(size_t spareBytes = 4 << 20) : spareBytes_(spareBytes) {}

  // Keeps png (once) and gives its address; empty for empty bytes.
  std::string Put(std::string_view png);
  // The PNG under a hash; null when unknown.
  std::shared_ptr<const std::string> Find(std::string_view hash) const;
  // Drops icons no address in keep names, while the rest exceeds the spare
  // budget (oldest first is not tracked: all of them go).
  void Retain(const std::unordered_set<std::string>& keepAddresses);
  // A data URI for an icon address; other values come back unchanged, and
  // an unknown address gives an empty text.
  std::string DataURIFor(const std::string& value) const;

  size_t size() const;
  size_t bytes() const;

 private:
  struct Entry {
    std::shared_ptr<const std::string> png;
  };
  mutable std::mutex mu_;
  std::unordered_map<std::string, Entry> byHash_;
  size_t bytes_ = 0;
  size_t spareBytes_;
};

}  // namespace calventa::desktop
