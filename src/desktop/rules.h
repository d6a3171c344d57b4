// The inventory's rules: naming, kinds, categories, order, and the
// filtering and merging of application entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/entry_filters.h"
#include "desktop/item.h"
#include "platform/shortcut_metadata.h"

namespace calventa::desktop {

inline constexpr const char* kSourceUser = "user";
inline constexpr const char* kSourcePublic = "public";
inline constexpr const char* kSourceTaskbarPinned = "taskbar_pinned";
inline constexpr const char* kSourceStartPinned = "start_pinned";

bool isApplicationExtension(std::string_view ext);
bool isDocumentExtension(std::string_view ext);
bool isArchiveExtension(std::string_view ext);
bool isImageExtension(std::string_view ext);
int categoryRank(std::string_view category);
int sourcePriority(std::string_view source);
int applicationExtensionPriority(std::string_view ext);

// What a listing says of one entry.
struct EntryInfo {
  std::string name;
  bool isDirectory = false;
  int64_t mtimeUnixNano = 0;
};

// Whole seconds, fractions dropped towards the past.
int64_t unixSeconds(int64_t unixNano);

Item buildItem(const std::string& path, const std::string& source, const EntryInfo& info);
std::string displayNameFor(const std::string& name, const std::string& extension, bool isDirectory);
std::string kindFor(const Item& item);
std::string classifyCategory(const Item& item);
bool lessItem(const Item& a, const Item& b);
// Sorts with lessItem; equal items fall back to their paths so output is stable.
void sortItems(std::vector<Item>& items);

// The comparison key of an application name.
std::string normalizeDisplayName(const std::string& name);
// The text organizing matches keywords in. An entry's own words join it:
// GenericName, Keywords and its Categories as one "Main;Additional;" list.
std::string classifierTextFor(const Item& item, const platform::ShortcutMetadata& metadata,
                              const EntryFacts& facts = {});
bool preferApplicationItem(const Item& candidate, const Item& current);
std::vector<Item> dedupeApplicationItems(std::vector<Item> items);

}  // namespace calventa::desktop
