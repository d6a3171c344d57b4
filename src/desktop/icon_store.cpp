#include "desktop/icon_store.h"

#include <vector>

#include "desktop/digest.h"

namespace calventa::desktop {

const char* const kIconAddressPrefix = "calventa://app/icons/";

namespace {

constexpr std::string_view kPathPrefix = "/icons/";
constexpr std::string_view kSuffix = ".png";
constexpr size_t kHashLength = 64;  // SHA-256 in lower-case hex

std::optional<std::string> hashBetween(std::string_view text, std::string_view prefix) {
  if (text.size() != prefix.size() + kHashLength + kSuffix.size()) return std::nullopt;
  if (text.substr(0, prefix.size()) != prefix || text.substr(text.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  std::string_view hash = text.substr(prefix.size(), kHashLength);
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(hash);
}

}  // namespace

std::optional<std::string> IconHashOfAddress(std::string_view address) {
  return hashBetween(address, kIconAddressPrefix);
}

std::optional<std::string> IconHashOfPath(std::string_view path) { return hashBetween(path, kPathPrefix); }

std::string IconStore::Put(std::string_view png) {
  if (png.empty()) return {};
  std::string hash = sha256Hex(png);
  if (hash.empty()) return {};
  std::string address = kIconAddressPrefix + hash + std::string(kSuffix);
  std::lock_guard lock(mu_);
  auto [it, added] = byHash_.try_emplace(hash);
  if (added) {
    it->second.png = std::make_shared<const std::string>(png);
    bytes_ += png.size();
  }
  return address;
}

std::shared_ptr<const std::string> IconStore::Find(std::string_view hash) const {
  std::lock_guard lock(mu_);
  auto it = byHash_.find(std::string(hash));
  return it == byHash_.end() ? nullptr : it->second.png;
}

void IconStore::Retain(const std::unordered_set<std::string>& keepAddresses) {
  std::unordered_set<std::string> keep;
  for (const auto& address : keepAddresses)
    if (auto hash = IconHashOfAddress(address)) keep.insert(*hash);
  std::lock_guard lock(mu_);
  size_t spare = 0;
  for (const auto& [hash, entry] : byHash_)
    if (!keep.count(hash)) spare += entry.png->size();
  if (spare <= spareBytes_) return;
  for (auto it = byHash_.begin(); it != byHash_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    bytes_ -= it->second.png->size();
    it = byHash_.erase(it);
  }
}

std::string IconStore::DataURIFor(const std::string& value) const {
  auto hash = IconHashOfAddress(value);
  if (!hash) return value;
  auto png = Find(*hash);
  if (!png) return {};
  return "data:image/png;base64," + base64(*png);
}

size_t IconStore::size() const {
  std::lock_guard lock(mu_);
  return byHash_.size();
}

size_t IconStore::bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

}  // namespace calventa::desktop
