// The scan's caches: items built from unchanged files, what entries say,
// and icons, each kept for one state of its file.
#include "common/strings.h"
#include "desktop/paths.h"
#include "desktop/scan_context.h"
#include "desktop/service.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

void keepValidUTF8(std::string& s) {
  if (!validUTF8(s)) s.clear();
}

}  // namespace

std::optional<Item> Service::builtItem(const std::string& path, const std::string& source,
                                       const FileKey& key, const ScanContext& ctx) {
  std::lock_guard lock(builtMu_);
  auto it = built_.find(path);
  if (it == built_.end() || !(it->second.key == key) || it->second.source != source)
    return std::nullopt;
  it->second.scan = ctx.scan;
  return it->second.item;
}

void Service::rememberBuilt(const Item& item, const FileKey& key, const ScanContext& ctx) {
  std::lock_guard lock(builtMu_);
  built_[item.Path] = BuiltEntry{key, item.Source, item, ctx.scan};
}

void Service::rememberBuiltIcon(const std::string& path, const FileKey& key, const std::string& icon) {
  std::lock_guard lock(builtMu_);
  auto it = built_.find(path);
  if (it != built_.end() && it->second.key == key) it->second.item.IconDataURI = icon;
}

void Service::pruneBuilt(const ScanContext& ctx) {
  std::lock_guard lock(builtMu_);
  for (auto it = built_.begin(); it != built_.end();) {
    if (it->second.scan != ctx.scan) {
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
}

Service::ShortcutEntry Service::shortcutInfoFor(const std::string& path, const FileKey& key,
                                                ScanContext& ctx) {
  if (path.empty()) return {};
  ctx.shortcutPaths.insert(path);
  {
    std::lock_guard lock(shortcutMu_);
    auto it = shortcuts_.find(path);
    if (it != shortcuts_.end() && it->second.key == key) return it->second;
  }
  if (!services_.shortcuts) return {};
  ShortcutEntry entry;
  entry.key = key;
  if (extensionOf(path) == ".desktop") {
    auto r = services_.shortcuts->ReadDesktopEntry(path);
    if (!r.ok()) return {};
    entry.metadata = r->metadata;
    entry.name = trimSpace(r->Name);
    entry.listed = r->Listed;
    entry.facts.genericName = trimSpace(r->GenericName);
    entry.facts.categories = r->Categories;
    entry.facts.keywords = r->Keywords;
  } else {
    auto r = services_.shortcuts->ResolveShortcutMetadata(path);
    if (!r.ok()) return {};
    entry.metadata = *r;
  }
  for (std::string* s : {&entry.metadata.TargetPath, &entry.metadata.Arguments,
                         &entry.metadata.WorkingDirectory, &entry.metadata.IconLocation,
                         &entry.metadata.Description, &entry.name, &entry.facts.genericName})
    keepValidUTF8(*s);
  for (auto& category : entry.facts.categories) keepValidUTF8(category);
  for (auto& keyword : entry.facts.keywords) keepValidUTF8(keyword);
  std::lock_guard lock(shortcutMu_);
  shortcuts_[path] = entry;
  return entry;
}

void Service::pruneShortcutCache(const std::unordered_set<std::string>& keep) {
  std::lock_guard lock(shortcutMu_);
  for (auto it = shortcuts_.begin(); it != shortcuts_.end();) {
    if (keep.count(it->first) == 0) {
      it = shortcuts_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string Service::iconFor(const std::string& path, bool isDirectory, const FileKey& key, bool& keep) {
  uint64_t epoch = 0;
  keep = true;
  {
    std::lock_guard lock(iconMu_);
    auto it = icons_.find(path);
    if (it != icons_.end() && it->second.key == key &&
        it->second.isDirectory == isDirectory)
      return it->second.icon;
    epoch = iconEpoch_;
  }
  if (!services_.fileIcons) return std::string();
  // By reference where the backend gives PNG bytes: each distinct image then
  // crosses to the page once, however many items show it.
  auto png = services_.fileIcons->IconPNG(path, isDirectory);
  if (!png.ok()) return std::string();
  std::string icon;
  if (!png->empty()) {
    icon = iconStore_->Put(*png);
  } else {
    auto uri = services_.fileIcons->IconDataURI(path, isDirectory);
    if (!uri.ok()) return std::string();
    icon = std::move(*uri);
  }
  if (icon.empty()) return icon;
  std::lock_guard lock(iconMu_);
  // A picture that arrived meanwhile is drawn by the rescan it asked for.
  keep = epoch == iconEpoch_;
  if (keep) icons_[path] = IconEntry{key, isDirectory, icon};
  return icon;
}

void Service::picturesChanged(const std::vector<std::string>& paths) {
  {
    std::lock_guard lock(iconMu_);
    ++iconEpoch_;
    if (paths.empty()) {
      icons_.clear();
    } else {
      for (const auto& p : paths) icons_.erase(p);
    }
  }
  {
    std::lock_guard lock(builtMu_);
    if (paths.empty()) {
      for (auto& [path, entry] : built_) entry.item.IconDataURI.clear();
    } else {
      for (const auto& p : paths)
        if (auto it = built_.find(p); it != built_.end()) it->second.item.IconDataURI.clear();
    }
  }
  // One rescan for a burst: a picture that lands after it has begun asks again.
  if (!pictureRefreshDue_.exchange(true)) startRefreshWorker();
}

void Service::pruneIconCache(const std::vector<Item>& items) {
  std::unordered_set<std::string> inUse;
  {
    std::lock_guard lock(iconMu_);
    if (items.empty()) {
      icons_.clear();
    } else if (!icons_.empty()) {
      std::unordered_set<std::string_view> paths;
      paths.reserve(items.size());
      for (const auto& item : items) paths.insert(item.Path);
      for (auto it = icons_.begin(); it != icons_.end();) {
        if (paths.count(it->first) == 0) {
          it = icons_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (const auto& [path, entry] : icons_) inUse.insert(entry.icon);
  }
  // Reused items bring their icons without asking this cache: what the
  // snapshot names stays served too.
  for (const auto& item : items)
    if (!item.IconDataURI.empty()) inUse.insert(item.IconDataURI);
  iconStore_->Retain(inUse);
}

}  // namespace calventa::desktop
