#include "desktop/rules.h"

#include <optional>

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>

#include "common/strings.h"
#include "desktop/paths.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

template <size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view v) {
  return std::find(table.begin(), table.end(), v) != table.end();
}

// ".desktop" is the Linux launcher and ranks with ".lnk".
constexpr std::array<std::string_view, 5> kApplicationExtensions = {".lnk", ".appref-ms", ".exe",
                                                                    ".url", ".desktop"};
constexpr std::array<std::string_view, 16> kDocumentExtensions = {
    ".txt", ".md",  ".rtf", ".pdf", ".doc", ".docx", ".wps", ".odt",
    ".xls", ".xlsx", ".csv", ".tsv", ".ods", ".ppt",  ".pptx", ".odp"};
constexpr std::array<std::string_view, 9> kArchiveExtensions = {".zip", ".rar", ".7z", ".tar", ".gz",
                                                                ".bz2", ".xz",  ".cab", ".iso"};
constexpr std::array<std::string_view, 12> kImageExtensions = {
    ".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp", ".svg", ".ico", ".tif", ".tiff", ".heic", ".avif"};
constexpr std::array<std::string_view, 6> kCategoryOrder = {"application", "folder",  "document",
                                                            "image",       "archive", "other"};

bool isPinnedSource(std::string_view s) {
  return s == kSourceTaskbarPinned || s == kSourceStartPinned;
}
bool isDesktopSource(std::string_view s) { return s == kSourceUser || s == kSourcePublic; }

}  // namespace

bool isApplicationExtension(std::string_view e) { return contains(kApplicationExtensions, e); }
bool isDocumentExtension(std::string_view e) { return contains(kDocumentExtensions, e); }
bool isArchiveExtension(std::string_view e) { return contains(kArchiveExtensions, e); }
bool isImageExtension(std::string_view e) { return contains(kImageExtensions, e); }

int categoryRank(std::string_view category) {
  for (size_t i = 0; i < kCategoryOrder.size(); ++i)
    if (kCategoryOrder[i] == category) return static_cast<int>(i);
  return static_cast<int>(kCategoryOrder.size()) + 1;
}

int sourcePriority(std::string_view source) {
  if (source == kSourceTaskbarPinned) return 0;
  if (source == kSourceStartPinned) return 1;
  if (source == kSourceUser) return 2;
  if (source == kSourcePublic) return 3;
  return 4;
}

int applicationExtensionPriority(std::string_view ext) {
  if (ext == ".lnk" || ext == ".desktop") return 0;
  if (ext == ".appref-ms") return 1;
  if (ext == ".exe") return 2;
  if (ext == ".url") return 3;
  return 4;
}

int64_t unixSeconds(int64_t ns) {
  int64_t s = ns / 1000000000;
  if (ns % 1000000000 < 0) --s;
  return s;
}

Item buildItem(const std::string& path, const std::string& source, const EntryInfo& info) {
  Item item;
  item.Extension = extensionOf(info.name);
  item.Name = displayNameFor(info.name, item.Extension, info.isDirectory);
  item.ID = path;
  item.Path = path;
  item.PathURI = fileURI(path);
  item.Source = source;
  item.IsDirectory = info.isDirectory;
  item.ModifiedUnix = unixSeconds(info.mtimeUnixNano);
  return item;
}

std::string displayNameFor(const std::string& name, const std::string& extension, bool isDirectory) {
  if (isDirectory) return name;
  if (extension != ".lnk" && extension != ".url" && extension != ".appref-ms" &&
      extension != ".desktop")
    return name;
  std::string own = rawExtension(name);
  std::string stripped = name.substr(0, name.size() - own.size());
  return stripped.empty() ? name : stripped;
}

std::string kindFor(const Item& item) {
  if (item.IsDirectory) return "folder";
  if (isPinnedSource(item.Source)) return "application";
  if (isDesktopSource(item.Source) && isApplicationExtension(item.Extension)) return "application";
  return "file";
}

std::string classifyCategory(const Item& item) {
  if (item.IsDirectory) return "folder";
  if (isPinnedSource(item.Source)) return "application";
  if (item.Kind == "application") return "application";
  if (isDesktopSource(item.Source) && isApplicationExtension(item.Extension)) return "application";
  if (isDocumentExtension(item.Extension)) return "document";
  if (isArchiveExtension(item.Extension)) return "archive";
  if (isImageExtension(item.Extension)) return "image";
  return "other";
}

namespace {

// lessItem's comparison on precomputed lower-cased names.
int compareItems(const Item& a, const std::string& lowerA, const Item& b, const std::string& lowerB) {
  int ra = categoryRank(a.Category), rb = categoryRank(b.Category);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (a.Category == "folder" || a.Category == "application") {
    int pa = sourcePriority(a.Source), pb = sourcePriority(b.Source);
    if (pa != pb) return pa < pb ? -1 : 1;
  } else if (a.ModifiedUnix != b.ModifiedUnix) {
    return a.ModifiedUnix > b.ModifiedUnix ? -1 : 1;
  }
  if (lowerA != lowerB) return lowerA < lowerB ? -1 : 1;
  return 0;
}

}  // namespace

bool lessItem(const Item& a, const Item& b) {
  return compareItems(a, lowerUnicode(a.Name), b, lowerUnicode(b.Name)) < 0;
}

void sortItems(std::vector<Item>& items) {
  // compareItems with every part worked out once per item, not per comparison.
  struct Keyed {
    int rank;
    int priority;    // the source's, for folders and applications
    int64_t newest;  // minus the time, for everything else
    std::string lower;
    size_t index;
  };
  std::vector<Keyed> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    bool bySource = item.Category == "folder" || item.Category == "application";
    keys.push_back({categoryRank(item.Category), bySource ? sourcePriority(item.Source) : 0,
                    bySource ? 0 : -item.ModifiedUnix, lowerUnicode(item.Name), i});
  }
  std::sort(keys.begin(), keys.end(), [&](const Keyed& x, const Keyed& y) {
    if (x.rank != y.rank) return x.rank < y.rank;
    if (x.priority != y.priority) return x.priority < y.priority;
    if (x.newest != y.newest) return x.newest < y.newest;
    if (int c = x.lower.compare(y.lower); c != 0) return c < 0;
    return items[x.index].Path < items[y.index].Path;
  });
  // Into that order in place, one cycle of the permutation at a time.
  std::vector<size_t> from(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) from[i] = keys[i].index;
  for (size_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    Item first = std::move(items[start]);
    size_t at = start;
    while (from[at] != start) {
      size_t next = from[at];
      items[at] = std::move(items[next]);
      from[at] = at;
      at = next;
    }
    items[at] = std::move(first);
    from[at] = at;
  }
}

std::string normalizeDisplayName(const std::string& name) {
  // Only a launcher's own extension goes: "Python 3.11" and "Python 3.12"
  // are two applications, Tool.exe and Tool.lnk one.
  std::string key = name;
  std::string ext = rawExtension(key);
  if (!ext.empty() && isApplicationExtension(lowerUnicode(ext)))
    key.resize(key.size() - ext.size());
  return collapseSpace(lowerUnicode(key));
}

std::string classifierTextFor(const Item& item, const platform::ShortcutMetadata& m,
                              const EntryFacts& facts) {
  std::vector<std::string> parts = {trimSpace(item.Name),          trimSpace(item.Path),
                                    trimSpace(m.TargetPath),       trimSpace(m.Arguments),
                                    trimSpace(m.WorkingDirectory), trimSpace(m.IconLocation),
                                    trimSpace(m.Description)};
  if (!m.TargetPath.empty()) {
    std::string target = trimSpace(m.TargetPath);
    parts.push_back(baseName(target));
    std::string parent = dirName(target);
    if (!parent.empty() && parent != "/") parts.push_back(baseName(parent));
  }
  parts.push_back(trimSpace(facts.genericName));
  for (const auto& word : facts.keywords) parts.push_back(trimSpace(word));
  std::string categories;
  for (const auto& c : facts.categories) {
    std::string name = trimSpace(c);
    // A list entry never holds a separator of the text itself.
    if (name.empty() || name.find_first_of("; \t") != std::string::npos) continue;
    categories += name + ";";
  }
  parts.push_back(categories);
  std::vector<std::string> seen;
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    std::string lower = lowerUnicode(part);
    if (std::find(seen.begin(), seen.end(), lower) != seen.end()) continue;
    seen.push_back(std::move(lower));
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

bool preferApplicationItem(const Item& candidate, const Item& current) {
  int sa = sourcePriority(candidate.Source), sb = sourcePriority(current.Source);
  if (sa != sb) return sa < sb;
  int ea = applicationExtensionPriority(candidate.Extension);
  int eb = applicationExtensionPriority(current.Extension);
  if (ea != eb) return ea < eb;
  int da = pathDepth(candidate.Path), db = pathDepth(current.Path);
  if (da != db) return da < db;
  if (candidate.ModifiedUnix != current.ModifiedUnix)
    return candidate.ModifiedUnix > current.ModifiedUnix;
  return candidate.Path.size() < current.Path.size();
}

namespace {

bool onADesktop(const Item& item) { return item.Source == kSourceUser || item.Source == kSourcePublic; }

// What makes two application entries one application: the same shown name;
// and for a launcher copied to a desktop, which keeps its file name but not
// always its translated name, also the same desktop-file ID or the same
// program with the same arguments as a menu's entry. Menu entries among themselves go
// by name alone, as a menu lists them.
std::vector<std::string> applicationKeys(const Item& item) {
  std::vector<std::string> keys{"name\n" + normalizeDisplayName(item.Name)};
  if (item.Extension == ".desktop") {
    size_t slash = item.Path.rfind('/');
    keys.push_back("id\n" + item.Path.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  // A bare program (an interpreter, a shell) names no application by itself.
  if (item.LaunchKey.find('\n') + 1 < item.LaunchKey.size()) keys.push_back("runs\n" + item.LaunchKey);
  return keys;
}

bool sameApplication(const std::string& key, const Item& a, const Item& b) {
  return key.rfind("name\n", 0) == 0 || onADesktop(a) != onADesktop(b);
}

}  // namespace

std::vector<Item> dedupeApplicationItems(std::vector<Item> items) {
  // Other items close up in place; applications follow them, best copy each.
  std::vector<Item> held;
  std::unordered_map<std::string, size_t> byKey;
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    if (item.Category != "application") {
      if (kept != i) items[kept] = std::move(item);
      ++kept;
      continue;
    }
    auto keys = applicationKeys(item);
    std::optional<size_t> same;
    for (const auto& key : keys)
      if (auto it = byKey.find(key); it != byKey.end() && sameApplication(key, item, held[it->second])) {
        same = it->second;
        break;
      }
    if (!same) {
      same = held.size();
      held.push_back(std::move(item));
    } else if (preferApplicationItem(item, held[*same])) {
      held[*same] = std::move(item);
    }
    // Either copy's keys find the application from now on.
    for (auto& key : keys) byKey.emplace(std::move(key), *same);
    for (auto& key : applicationKeys(held[*same])) byKey.emplace(std::move(key), *same);
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
  for (auto& item : held) items.push_back(std::move(item));
  return items;
}

}  // namespace calventa::desktop
