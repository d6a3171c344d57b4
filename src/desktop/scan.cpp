// The complete scan: desktop folders, application folders, merge, order.
#include <algorithm>
#include <iterator>

#include "common/strings.h"
#include "desktop/fs_info.h"
#include "desktop/paths.h"
#include "desktop/rules.h"
#include "desktop/scan_context.h"
#include "desktop/service.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

// Folders below an application root that are still read.
constexpr int kMaxApplicationFolderDepth = 4;

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether name lowers to "desktop.ini"; a name of ASCII letters needs no
// Unicode tables for that.
bool isDesktopIni(const std::string& name) {
  if (isAscii(name)) return equalFoldAscii(name, "desktop.ini");
  return lowerUnicode(name) == "desktop.ini";
}

// What a desktop item is made of beyond its name, source and time: entries
// that are read (shortcuts, launchers) depend on their target too.
bool builtFromNameAlone(const Item& item) {
  return item.IsDirectory || (item.Extension != ".lnk" && item.Extension != ".url" &&
                              item.Extension != ".desktop");
}

// Program and arguments of an entry; empty for a link to a web page or a
// document, which says nothing of an application.
std::string launchKeyOf(const platform::ShortcutMetadata& metadata) {
  if (metadata.TargetPath.empty() || metadata.TargetPath.find("://") != std::string::npos) return std::string();
  return metadata.TargetPath + '\n' + trimSpace(metadata.Arguments);
}

}  // namespace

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
  ctx.scan = ++builtScans_;
  std::vector<Item> items;
  std::vector<Error> errors;
  auto take = [&](FolderItems r) {
    if (!r.ok()) {
      errors.push_back(r.error());
      return;
    }
    if (items.empty()) {
      items = std::move(*r);
    } else {
      items.insert(items.end(), std::make_move_iterator(r->begin()),
                   std::make_move_iterator(r->end()));
    }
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
  // A reused item brought the icon found for the same state of its file.
  for (auto& item : items) {
    if (!item.IconDataURI.empty()) continue;
    auto it = ctx.keys.find(item.Path);
    FileKey key;
    if (it != ctx.keys.end()) {
      key = it->second;
    } else {
      key.mtimeUnixNano = item.ModifiedUnix * 1000000000;
    }
    bool keep = true;
    item.IconDataURI = iconFor(item.Path, item.IsDirectory, key, keep);
    if (keep && !item.IconDataURI.empty()) rememberBuiltIcon(item.Path, key, item.IconDataURI);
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
  auto folder = OpenFolder::open(dir);
  if (!folder.ok())
    return errorf("read desktop path %s: %s", dir.c_str(), folder.message().c_str());
  Names hidden = readHiddenNames(dir);
  items.reserve(folder->names().size());
  for (const auto& name : folder->names()) {
    std::string path = joinPath(dir, name);
    if (shouldSkipPath(path, name, hidden)) continue;
    auto info = folder->stat(name, false);
    if (!info.ok() || !info->has_value()) continue;
    const FileStat& fs = **info;
    if (auto known = builtItem(path, source, fs.key, ctx); known && known->IsDirectory == fs.isDirectory) {
      if (known->IconDataURI.empty()) ctx.keys.insert_or_assign(path, fs.key);
      items.push_back(std::move(*known));
      continue;
    }
    ctx.keys.insert_or_assign(path, fs.key);
    Item item = buildItem(path, source, EntryInfo{name, fs.isDirectory, fs.mtimeUnixNano});
    item.Kind = kindFor(item);
    item.Category = classifyCategory(item);
    if (!populateClassifierText(item, *folder, name, ctx)) {
      ctx.keys.erase(path);
      continue;
    }
    if (builtFromNameAlone(item)) rememberBuilt(item, fs.key, ctx);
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
  auto folder = OpenFolder::open(dir);
  if (!folder.ok())
    return errorf("read pinned path %s: %s", dir.c_str(), folder.message().c_str());
  Names hidden = readHiddenNames(dir);
  for (const auto& name : folder->names()) {
    std::string path = joinPath(dir, name);
    auto info = folder->stat(name, false);
    if (!info.ok() || !info->has_value() || (*info)->isDirectory) continue;
    if (auto item = buildApplicationItemFromFile(path, name, source, hidden, ctx, &*folder, &**info))
      items.push_back(std::move(*item));
  }
  return items;
}

void Service::walkApplications(const std::string& root, const std::string& dir, int depth,
                               const std::string& source, ScanContext& ctx,
                               std::vector<Item>& out) {
  if (!validUTF8(dir)) return;
  auto folder = OpenFolder::open(dir);
  if (!folder.ok()) return;
  Names hidden = readHiddenNames(dir);
  for (const auto& name : folder->names()) {
    std::string path = joinPath(dir, name);
    auto info = folder->stat(name, false);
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
    if (auto item = buildApplicationItemFromFile(path, name, source, hidden, ctx, &*folder, &**info))
      out.push_back(std::move(*item));
  }
}

std::optional<Item> Service::buildApplicationItemFromFile(const std::string& path,
                                                          const std::string& name,
                                                          const std::string& source,
                                                          const Names& hidden, ScanContext& ctx,
                                                          const OpenFolder* folder,
                                                          const FileStat* entry) {
  if (shouldSkipPath(path, name, hidden)) return std::nullopt;
  if (shouldSkipApplicationName(name)) return std::nullopt;
  std::string ext = extensionOf(name);
  if (!isApplicationExtension(ext)) return std::nullopt;
  // Entries are read through links, so a link is known by its target.
  FileStat fs;
  if (entry && !entry->isSymlink) {
    fs = *entry;
  } else {
    auto info = folder ? folder->stat(name, true) : statPath(path, true);
    if (!info.ok() || !info->has_value()) return std::nullopt;
    fs = **info;
  }
  // A folder or a pipe named like a launcher is not one.
  if (!fs.isRegular) return std::nullopt;
  if (auto known = builtItem(path, source, fs.key, ctx)) {
    ctx.shortcutPaths.insert(path);  // its entry stays cached
    if (known->IconDataURI.empty()) ctx.keys.insert_or_assign(path, fs.key);
    return known;
  }
  Item item = buildItem(path, source, EntryInfo{name, false, fs.mtimeUnixNano});
  item.Kind = kindFor(item);
  item.Category = classifyCategory(item);
  ShortcutEntry read = shortcutInfoFor(path, fs.key, ctx);
  if (ext == ".desktop") {
    if (!read.listed) return std::nullopt;
    if (!read.name.empty()) {
      // The shown name is what the uninstaller words are looked for in too.
      if (shouldSkipApplicationName(read.name)) return std::nullopt;
      item.Name = read.name;
    }
  }
  if (shouldSkipAuxiliaryPinnedEntry(item, read.metadata, folders_.home, read.facts))
    return std::nullopt;
  // The user's home names the user, not the application.
  item.ClassifierText = withoutHome(classifierTextFor(item, read.metadata, read.facts), folders_.home);
  item.LaunchKey = launchKeyOf(read.metadata);
  ctx.keys.insert_or_assign(path, fs.key);
  rememberBuilt(item, fs.key, ctx);
  return item;
}

bool Service::shouldSkipPath(const std::string& path, const std::string& name,
                             const Names& hidden) const {
  if (isDesktopIni(name)) return true;
  // A name that is not UTF-8 could only be passed on in a lossy form, which
  // might then open or trash a different file.
  if (!validUTF8(path)) return true;
  if (!name.empty() && name.front() == '.') return true;
  return hidden.count(name) > 0;
}

bool Service::populateClassifierText(Item& item, const OpenFolder& folder, const std::string& name,
                                     ScanContext& ctx) {
  platform::ShortcutMetadata metadata;
  EntryFacts facts;
  if (item.Extension == ".exe") {
    metadata.TargetPath = item.Path;
  } else if (!item.IsDirectory &&
             (item.Extension == ".lnk" || item.Extension == ".url" || item.Extension == ".desktop")) {
    // Only regular files are read (a pipe named like a shortcut would block
    // the scan), through links: what is read is known by the link's target.
    auto target = folder.stat(name, true);
    if (target.ok() && target->has_value() && (*target)->isRegular) {
      // Its icon is read from the target too.
      ctx.keys.insert_or_assign(item.Path, (*target)->key);
      ShortcutEntry entry = shortcutInfoFor(item.Path, (*target)->key, ctx);
      if (item.Extension == ".desktop") {
        if (!entry.listed) return false;
        if (!entry.name.empty()) item.Name = entry.name;
      }
      metadata = entry.metadata;
      facts = entry.facts;
    }
  }
  item.ClassifierText = withoutHome(classifierTextFor(item, metadata, facts), folders_.home);
  if (item.Extension != ".exe") item.LaunchKey = launchKeyOf(metadata);
  return true;
}

}  // namespace calventa::desktop
