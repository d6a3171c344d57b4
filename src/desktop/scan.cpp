// The complete scan: desktop folders, application folders, merge, order.
#include <algorithm>

#include "common/strings.h"
#include "desktop/fs_info.h"
#include "desktop/paths.h"
#include "desktop/rules.h"
#include "desktop/service.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

// Folders below an application root that are still read.
constexpr int kMaxApplicationFolderDepth = 4;

// Only regular files are read: a pipe named like a shortcut would block the scan.
bool isRegularFile(const std::string& path) {
  auto st = statPath(path, true);
  return st.ok() && st->has_value() && (*st)->isRegular;
}

void keepValidUTF8(std::string& s) {
  if (!validUTF8(s)) s.clear();
}

}  // namespace

struct Service::ScanContext {
  // Entry files consulted by this scan; their cache entries stay.
  std::unordered_set<std::string> shortcutPaths;
  // Desktop file IDs met in the application roots: an entry of an earlier
  // root (the user's) shadows the same ID in a later one.
  std::unordered_set<std::string> desktopIDs;
  // Modification times of the listed paths, for the icon cache.
  std::unordered_map<std::string, int64_t> mtimes;
  // Paths whose built items were reused or remembered by this scan.
  std::unordered_set<std::string> built;
};

namespace {

// What a desktop item is made of beyond its name, source and time: entries
// that are read (shortcuts, launchers) depend on their target too.
bool builtFromNameAlone(const Item& item) {
  return item.IsDirectory || (item.Extension != ".lnk" && item.Extension != ".url" &&
                              item.Extension != ".desktop");
}

}  // namespace

std::optional<Item> Service::builtItem(const std::string& path, const std::string& source,
                                       int64_t mtimeUnixNano) {
  std::lock_guard lock(builtMu_);
  auto it = built_.find(path);
  if (it == built_.end() || it->second.mtimeUnixNano != mtimeUnixNano || it->second.source != source)
    return std::nullopt;
  return it->second.item;
}

void Service::rememberBuilt(const Item& item, int64_t mtimeUnixNano, ScanContext& ctx) {
  ctx.built.insert(item.Path);
  std::lock_guard lock(builtMu_);
  built_[item.Path] = BuiltEntry{mtimeUnixNano, item.Source, item};
}

void Service::pruneBuilt(const ScanContext& ctx) {
  std::lock_guard lock(builtMu_);
  for (auto it = built_.begin(); it != built_.end();) {
    if (ctx.built.count(it->first) == 0) {
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string ScanOutcome::problemText() const {
  std::string joined;
  for (const auto& e : problems) {
    if (!joined.empty()) joined += '\n';
    joined += e.message();
  }
  return joined;
}

Result<ScanOutcome> Service::scanItems() {
  ScanContext ctx;
  std::vector<Item> items;
  std::vector<Error> errors;
  auto take = [&](FolderItems r) {
    if (!r.ok()) {
      errors.push_back(r.error());
      return;
    }
    for (auto& item : *r) items.push_back(std::move(item));
  };

  take(scanDesktopDir(folders_.userDesktop, kSourceUser, ctx));
  take(scanDesktopDir(folders_.publicDesktop, kSourcePublic, ctx));
  take(scanPinnedApplicationDir(folders_.pinnedApplicationsDir, kSourceTaskbarPinned, false, ctx));
  for (const auto& file : folders_.favouriteApplicationFiles) {
    Names none;
    if (auto item = buildApplicationItemFromFile(file, baseName(file), kSourceTaskbarPinned, none, ctx))
      items.push_back(std::move(*item));
  }
  take(scanPinnedApplicationDir(folders_.pinnedMenuApplicationsDir, kSourceStartPinned, false, ctx));
  take(scanPinnedApplicationDir(folders_.userApplicationMenuDir, kSourceStartPinned, true, ctx));
  for (const auto& root : folders_.systemApplicationMenuDirs)
    take(scanPinnedApplicationDir(root, kSourceStartPinned, true, ctx));

  items = dedupeApplicationItems(std::move(items));
  sortItems(items);

  // Icons only for what is listed: a merged-away copy costs no extraction.
  for (auto& item : items) {
    auto it = ctx.mtimes.find(item.Path);
    int64_t mtime = it != ctx.mtimes.end() ? it->second : item.ModifiedUnix * 1000000000;
    item.IconDataURI = iconFor(item.Path, item.IsDirectory, mtime);
  }
  pruneShortcutCache(ctx.shortcutPaths);
  pruneBuilt(ctx);

  ScanOutcome outcome{std::move(items), std::move(errors)};
  if (!outcome.problems.empty() && outcome.items.empty()) return Error(outcome.problemText());
  // Some folders failed but others gave items: still shown, never silent.
  return outcome;
}

Service::FolderItems Service::scanDesktopDir(const std::string& dir, const std::string& source,
                                             ScanContext& ctx) {
  std::vector<Item> items;
  if (dir.empty()) return items;
  auto st = statPath(dir, true);
  if (!st.ok()) return errorf("stat desktop path %s: %s", dir.c_str(), st.message().c_str());
  if (!st->has_value()) return items;
  auto names = listFolder(dir);
  if (!names.ok())
    return errorf("read desktop path %s: %s", dir.c_str(), names.message().c_str());
  Names hidden = readHiddenNames(dir);
  for (const auto& name : *names) {
    std::string path = joinPath(dir, name);
    if (shouldSkipPath(path, name, hidden)) continue;
    auto info = statPath(path, false);
    if (!info.ok() || !info->has_value()) continue;
    const FileStat& fs = **info;
    ctx.mtimes[path] = fs.mtimeUnixNano;
    if (auto known = builtItem(path, source, fs.mtimeUnixNano); known && known->IsDirectory == fs.isDirectory) {
      ctx.built.insert(path);
      items.push_back(std::move(*known));
      continue;
    }
    Item item = buildItem(path, source, EntryInfo{name, fs.isDirectory, fs.mtimeUnixNano});
    item.Kind = kindFor(item);
    item.Category = classifyCategory(item);
    if (!populateClassifierText(item, fs.mtimeUnixNano, ctx)) {
      ctx.mtimes.erase(path);
      continue;
    }
    if (builtFromNameAlone(item)) rememberBuilt(item, fs.mtimeUnixNano, ctx);
    items.push_back(std::move(item));
  }
  return items;
}

Service::FolderItems Service::scanPinnedApplicationDir(const std::string& dir,
                                                       const std::string& source, bool recursive,
                                                       ScanContext& ctx) {
  std::vector<Item> items;
  if (dir.empty()) return items;
  auto st = statPath(dir, true);
  if (!st.ok()) return errorf("stat pinned path %s: %s", dir.c_str(), st.message().c_str());
  if (!st->has_value()) return items;
  if (!recursive) return scanApplicationsFlat(dir, source, ctx);
  // Folders that cannot be read are skipped, so the walk itself never fails.
  walkApplications(dir, dir, 0, source, ctx, items);
  return items;
}

Service::FolderItems Service::scanApplicationsFlat(const std::string& dir,
                                                   const std::string& source, ScanContext& ctx) {
  std::vector<Item> items;
  auto names = listFolder(dir);
  if (!names.ok())
    return errorf("read pinned path %s: %s", dir.c_str(), names.message().c_str());
  Names hidden = readHiddenNames(dir);
  for (const auto& name : *names) {
    std::string path = joinPath(dir, name);
    auto info = statPath(path, false);
    if (!info.ok() || !info->has_value() || (*info)->isDirectory) continue;
    if (auto item = buildApplicationItemFromFile(path, name, source, hidden, ctx))
      items.push_back(std::move(*item));
  }
  return items;
}

void Service::walkApplications(const std::string& root, const std::string& dir, int depth,
                               const std::string& source, ScanContext& ctx,
                               std::vector<Item>& out) {
  if (!validUTF8(dir)) return;
  auto names = listFolder(dir);
  if (!names.ok()) return;
  Names hidden = readHiddenNames(dir);
  for (const auto& name : *names) {
    std::string path = joinPath(dir, name);
    auto info = statPath(path, false);
    if (!info.ok() || !info->has_value()) continue;
    if ((*info)->isDirectory) {
      if (depth + 1 <= kMaxApplicationFolderDepth)
        walkApplications(root, path, depth + 1, source, ctx, out);
      continue;
    }
    if (extensionOf(name) == ".desktop" && !shouldSkipPath(path, name, hidden)) {
      // The desktop file ID: the path below the root with "/" turned into "-".
      std::string id = path.substr(root.size() + (root.back() == '/' ? 0 : 1));
      std::replace(id.begin(), id.end(), '/', '-');
      if (!ctx.desktopIDs.insert(id).second) continue;
    }
    if (auto item = buildApplicationItemFromFile(path, name, source, hidden, ctx))
      out.push_back(std::move(*item));
  }
}

std::optional<Item> Service::buildApplicationItemFromFile(const std::string& path,
                                                          const std::string& name,
                                                          const std::string& source,
                                                          const Names& hidden, ScanContext& ctx) {
  if (shouldSkipPath(path, name, hidden)) return std::nullopt;
  if (shouldSkipApplicationName(name)) return std::nullopt;
  std::string ext = extensionOf(name);
  if (!isApplicationExtension(ext)) return std::nullopt;
  auto info = statPath(path, true);
  if (!info.ok() || !info->has_value()) return std::nullopt;
  const FileStat& fs = **info;
  // A folder or a pipe named like a launcher is not one.
  if (!fs.isRegular) return std::nullopt;
  if (auto known = builtItem(path, source, fs.mtimeUnixNano)) {
    ctx.shortcutPaths.insert(path);  // its entry stays cached
    ctx.built.insert(path);
    ctx.mtimes[path] = fs.mtimeUnixNano;
    return known;
  }
  Item item = buildItem(path, source, EntryInfo{name, false, fs.mtimeUnixNano});
  item.Kind = kindFor(item);
  item.Category = classifyCategory(item);
  ShortcutEntry entry = shortcutInfoFor(path, fs.mtimeUnixNano, ctx);
  if (ext == ".desktop") {
    if (!entry.listed) return std::nullopt;
    if (!entry.name.empty()) {
      // The shown name is what the uninstaller words are looked for in too.
      if (shouldSkipApplicationName(entry.name)) return std::nullopt;
      item.Name = entry.name;
    }
  }
  if (shouldSkipAuxiliaryPinnedEntry(item, entry.metadata, folders_.home, entry.facts))
    return std::nullopt;
  // The user's home names the user, not the application.
  item.ClassifierText = withoutHome(classifierTextFor(item, entry.metadata, entry.facts), folders_.home);
  ctx.mtimes[path] = fs.mtimeUnixNano;
  rememberBuilt(item, fs.mtimeUnixNano, ctx);
  return item;
}

bool Service::shouldSkipPath(const std::string& path, const std::string& name,
                             const Names& hidden) const {
  if (lowerUnicode(name) == "desktop.ini") return true;
  // A name that is not UTF-8 could only be passed on in a lossy form, which
  // might then open or trash a different file.
  if (!validUTF8(path)) return true;
  if (!name.empty() && name.front() == '.') return true;
  return hidden.count(name) > 0;
}

bool Service::populateClassifierText(Item& item, int64_t mtimeUnixNano, ScanContext& ctx) {
  platform::ShortcutMetadata metadata;
  EntryFacts facts;
  if (item.Extension == ".exe") {
    metadata.TargetPath = item.Path;
  } else if (!item.IsDirectory && isRegularFile(item.Path) &&
             (item.Extension == ".lnk" || item.Extension == ".url" || item.Extension == ".desktop")) {
    ShortcutEntry entry = shortcutInfoFor(item.Path, mtimeUnixNano, ctx);
    if (item.Extension == ".desktop") {
      if (!entry.listed) return false;
      if (!entry.name.empty()) item.Name = entry.name;
    }
    metadata = entry.metadata;
    facts = entry.facts;
  }
  item.ClassifierText = withoutHome(classifierTextFor(item, metadata, facts), folders_.home);
  return true;
}

Service::ShortcutEntry Service::shortcutInfoFor(const std::string& path, int64_t mtimeUnixNano,
                                                ScanContext& ctx) {
  if (path.empty()) return {};
  ctx.shortcutPaths.insert(path);
  {
    std::lock_guard lock(shortcutMu_);
    auto it = shortcuts_.find(path);
    if (it != shortcuts_.end() && it->second.mtimeUnixNano == mtimeUnixNano) return it->second;
  }
  if (!platform_.shortcuts) return {};
  ShortcutEntry entry;
  entry.mtimeUnixNano = mtimeUnixNano;
  if (extensionOf(path) == ".desktop") {
    auto r = platform_.shortcuts->ReadDesktopEntry(path);
    if (!r.ok()) return {};
    entry.metadata = r->metadata;
    entry.name = trimSpace(r->Name);
    entry.listed = r->Listed;
    entry.facts.genericName = trimSpace(r->GenericName);
    entry.facts.categories = r->Categories;
    entry.facts.keywords = r->Keywords;
  } else {
    auto r = platform_.shortcuts->ResolveShortcutMetadata(path);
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

std::string Service::iconFor(const std::string& path, bool isDirectory, int64_t mtimeUnixNano) {
  {
    std::lock_guard lock(iconMu_);
    auto it = icons_.find(path);
    if (it != icons_.end() && it->second.mtimeUnixNano == mtimeUnixNano &&
        it->second.isDirectory == isDirectory)
      return it->second.icon;
  }
  if (!platform_.fileIcons) return std::string();
  // By reference where the backend gives PNG bytes: each distinct image then
  // crosses to the page once, however many items show it.
  auto png = platform_.fileIcons->IconPNG(path, isDirectory);
  if (!png.ok()) return std::string();
  std::string icon;
  if (!png->empty()) {
    icon = iconStore_->Put(*png);
  } else {
    auto uri = platform_.fileIcons->IconDataURI(path, isDirectory);
    if (!uri.ok()) return std::string();
    icon = std::move(*uri);
  }
  if (icon.empty()) return icon;
  std::lock_guard lock(iconMu_);
  icons_[path] = IconEntry{mtimeUnixNano, isDirectory, icon};
  return icon;
}

void Service::pruneIconCache(const std::vector<Item>& items) {
  std::unordered_set<std::string> inUse;
  {
    std::lock_guard lock(iconMu_);
    if (items.empty()) {
      icons_.clear();
    } else if (!icons_.empty()) {
      std::unordered_set<std::string> paths;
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
  iconStore_->Retain(inUse);
}

}  // namespace calventa::desktop
