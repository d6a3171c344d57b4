// Which application entries are uninstallers or help pages rather than
// applications a user starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/item.h"
#include "platform/shortcut_metadata.h"

namespace calventa::desktop {

// What an application entry says about itself beyond its shortcut metadata.
struct EntryFacts {
  std::string genericName;              // localised GenericName, or empty
  std::vector<std::string> categories;  // the Categories list
  std::vector<std::string> keywords;    // localised Keywords
};

// Every occurrence of home as a whole path prefix becomes "~".
std::string withoutHome(const std::string& text, const std::string& home);

// Whether lowerText holds keyword as a word of its own. A Latin keyword
// counts as a whole word only (a plural "s" allowed), never inside a longer
// word ("reference" is not in "preferences"), and not where it merely
// qualifies a tool ("Reference Manager"). A Chinese keyword counts unless
// Chinese characters follow it: compounds put their head last, so in
// 文档查看器 ("document viewer") 文档 only qualifies 查看器, while in
// 帮助文档 and 用户手册 the keyword is the thing itself.
bool hasHelpKeyword(std::string_view lowerText, std::string_view keyword);

// Uninstallers: "Uninstall Foo", "Foo Uninstaller", "Remove Bar", any name
// with 卸载. An empty name is no application either.
bool shouldSkipApplicationName(const std::string& name);

// Documentation, help and sample entries: a target that is a document, an
// entry whose categories say Documentation or Help, or a help keyword in
// what names the entry for the user and what it runs (name, generic name,
// program and arguments); never its icon, comment or working folder. Home
// is taken out of the program's path, so a home folder named "help" hides
// nothing.
bool shouldSkipAuxiliaryPinnedEntry(const Item& item, const platform::ShortcutMetadata& metadata,
                                    const std::string& home, const EntryFacts& facts = {});

}  // namespace calventa::desktop
