#include "desktop/icon_store.h"

#include <openssl/evp.h>

#include <vector>

namespace calventa::desktop {

const char* const kIconAddressPrefix = "calventa://app/icons/";

namespace {

constexpr std::string_view kPathPrefix = "/icons/";
constexpr std::string_view kSuffix = ".png";
constexpr size_t kHashLength = 64;  // SHA-256 in lower-case hex

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::optional<std::string> hashBetween(std::string_view text, std::string_view prefix) {
  if (text.size() != prefix.size() + kHashLength + kSuffix.size()) return std::nullopt;
  if (text.substr(0, prefix.size()) != prefix || text.substr(text.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  std::string_view hash = text.substr(prefix.size(), kHashLength);
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(hash);
}

std::string base64(std::string_view bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), n > 0 ? n : 0);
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
