// Naming, kinds, categories, order, paths and URLs of inventory items.
#include <gtest/gtest.h>

#include "desktop/paths.h"
#include "desktop/rules.h"
#include "desktop/text.h"

namespace calventa::desktop {
namespace {

// Checks the rules that turn a path into an inventory item and then name, classify, order, filter,
// merge and serialize such items. The items come from makeItem, which lets buildItem fill the
// basic fields and then sets the kind before the category, as both helpers read the item built so
// far. Tests about launcher entries overwrite the name or launch key afterwards, because those
// would come from the entry's contents and not from its path. The checks are mainly tables whose
// failure message names the case.
Item makeItem(const std::string& path, const std::string& source, bool dir = false,
              int64_t mtime = 0) {
  std::string name = baseName(path);
  // Callers give whole seconds while EntryInfo takes nanoseconds. The product is computed in 64
  // bits, where 1700000000 seconds becomes 1.7e18 and still fits.
  Item item = buildItem(path, source, EntryInfo{name, dir, mtime * 1000000000});
  item.Kind = kindFor(item);
  item.Category = classifyCategory(item);
  return item;
}

// Encoding goes byte by byte over the UTF-8 text, with upper-case hex digits: "ü" is two bytes and
// becomes "%C3%BC". Slashes stay as separators, but a backslash is an ordinary character and
// becomes "%5C".
TEST(FileURI, EncodesEverythingOutsideTheSafeSet) {
  struct Case {
    std::string path, uri;
  } cases[] = {
      {"/home/ann/Desktop/a b.txt", "file:///home/ann/Desktop/a%20b.txt"},
      {"/a b/ü.txt", "file:///a%20b/%C3%BC.txt"},
      {"/tmp/back\\slash.txt", "file:///tmp/back%5Cslash.txt"},
      {"/tmp/100%?#!'()*.txt", "file:///tmp/100%25%3F%23%21%27%28%29%2A.txt"},
      {"/tmp/keep-_.~$&+,:;=@x", "file:///tmp/keep-_.~$&+,:;=@x"},
      {"/桌面/文件.md", "file:///%E6%A1%8C%E9%9D%A2/%E6%96%87%E4%BB%B6.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileURI(c.path), c.uri) << c.path;
}

// Depth counts the elements left after cleaning, not the slashes. "//usr///share/./x/../a.desktop"
// cleans to three names, so its depth is 3. A ".." cannot climb above "/", but in a relative path
// the surplus one stays and counts as an element, giving "a/b/../../.." a depth of 1.
TEST(Paths, DepthAndCleaning) {
  struct Case {
    std::string path;
    int depth;
    std::string clean;
  } cases[] = {
      {"/usr/share/applications/a.desktop", 4, "/usr/share/applications/a.desktop"},
      {"//usr///share/./x/../a.desktop", 3, "/usr/share/a.desktop"},
      {"/", 0, "/"},
      {".", 0, "."},
      {"", 0, "."},
      {"a/b/../../..", 1, ".."},
      {"/../x", 1, "/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathDepth(c.path), c.depth) << c.path;
    EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
  }
}

TEST(Paths, ExtensionsTakeTheLastDotOfTheLastElement) {
  EXPECT_EQ(extensionOf("/x/Report.PDF"), ".pdf");
  // The only dot belongs to the folder "x.d", so the file has no extension.
  EXPECT_EQ(extensionOf("/x.d/README"), "");
  EXPECT_EQ(extensionOf("archive.tar.gz"), ".gz");
  EXPECT_EQ(extensionOf("a.b\\c"), ".b\\c");  // "\" is a plain character here
  // Unlike extensionOf, rawExtension keeps the letter case, which matters when the suffix is to be
  // found again in the original name.
  EXPECT_EQ(rawExtension("Tool.LNK"), ".LNK");
}

TEST(Text, UnicodeLowerCaseAndUTF8Checks) {
  EXPECT_EQ(lowerUnicode("ÄBC Ünïcode ДОМ"), "äbc ünïcode дом");
  // A byte that is no valid UTF-8 passes through unchanged while the letters around it are still
  // lowered. The literals are split because "\xffB" would be read as one longer hex escape.
  EXPECT_EQ(lowerUnicode(std::string("A\xff" "B")), std::string("a\xff" "b"));
  EXPECT_TRUE(validUTF8("plain ü 桌面"));
  EXPECT_FALSE(validUTF8(std::string("bad\xff")));
  EXPECT_FALSE(validUTF8(std::string("\xc3")));           // cut short
  EXPECT_FALSE(validUTF8(std::string("\xc0\xaf")));       // overlong "/"
  EXPECT_FALSE(validUTF8(std::string("\xed\xa0\x80")));   // surrogate
  EXPECT_EQ(collapseSpace("  My \t  App \n"), "My App");
}

// The source and the directory flag outrank the extension: a folder called "photos.zip" is a
// folder, and a pinned "readme.txt" is an application. The name loses ".lnk", ".url" or ".desktop"
// but keeps ".exe", although that is an application too. Extension is lower case even where the
// name is not.
TEST(BuildItem, NamesKindsAndCategories) {
  struct Case {
    std::string path, source;
    bool dir;
    std::string name, ext, kind, category;
  } cases[] = {
      {"/d/Report.PDF", "user", false, "Report.PDF", ".pdf", "file", "document"},
      {"/d/Chrome.lnk", "user", false, "Chrome", ".lnk", "application", "application"},
      {"/d/site.url", "public", false, "site", ".url", "application", "application"},
      {"/d/setup.exe", "user", false, "setup.exe", ".exe", "application", "application"},
      {"/d/editor.desktop", "user", false, "editor", ".desktop", "application", "application"},
      {"/d/photos.zip", "user", true, "photos.zip", ".zip", "folder", "folder"},
      {"/d/pic.JPEG", "user", false, "pic.JPEG", ".jpeg", "file", "image"},
      {"/d/a.7z", "public", false, "a.7z", ".7z", "file", "archive"},
      {"/d/song.mp3", "user", false, "song.mp3", ".mp3", "file", "other"},
      {"/d/noext", "user", false, "noext", "", "file", "other"},
      {"/p/readme.txt", "start_pinned", false, "readme.txt", ".txt", "application", "application"},
      {"/p/Tool.lnk", "taskbar_pinned", false, "Tool", ".lnk", "application", "application"},
  };
  for (const auto& c : cases) {
    Item item = makeItem(c.path, c.source, c.dir, 1700000000);
    EXPECT_EQ(item.ID, c.path);
    EXPECT_EQ(item.Path, c.path);
    EXPECT_EQ(item.PathURI, fileURI(c.path));
    EXPECT_EQ(item.Name, c.name) << c.path;
    EXPECT_EQ(item.Extension, c.ext) << c.path;
    EXPECT_EQ(item.Kind, c.kind) << c.path;
    EXPECT_EQ(item.Category, c.category) << c.path;
    EXPECT_EQ(item.IsDirectory, c.dir);
    EXPECT_EQ(item.ModifiedUnix, 1700000000);
  }
}

// One extension at most is removed, ignoring case, so "My.App.LNK" keeps its inner dot. Folders
// keep their full name, since a suffix there is part of what the user typed.
TEST(BuildItem, DisplayNameKeepsNamesThatWouldBecomeEmpty) {
  EXPECT_EQ(displayNameFor(".lnk", ".lnk", false), ".lnk");
  EXPECT_EQ(displayNameFor("My.App.LNK", ".lnk", false), "My.App");
  EXPECT_EQ(displayNameFor("folder.lnk", ".lnk", true), "folder.lnk");
  // The argument is in nanoseconds, so one and a half seconds gives 1.
  EXPECT_EQ(unixSeconds(1500000000), 1);
  EXPECT_EQ(unixSeconds(-1), -1);  // before the epoch, fractions go to the past
}

// Category decides first: x.png from second 1 comes before b.zip from second 300. Applications
// then go by source, in the order taskbar, start, user, public. Folders also put the user's before
// the public ones, so Beta precedes alpha. Documents ignore the source and go newest first, 200,
// 100, 50, and the two from second 50 are settled by name without regard to case.
TEST(Order, CategoriesThenSourceOrTimeThenName) {
  std::vector<Item> items = {
      makeItem("/d/old.txt", "user", false, 100),
      makeItem("/d/b.zip", "user", false, 300),
      makeItem("/d/Zeta", "public", true, 1),
      makeItem("/d/alpha", "public", true, 9),
      makeItem("/d/Beta", "user", true, 1),
      makeItem("/d/new.pdf", "public", false, 200),
      makeItem("/d/x.png", "user", false, 1),
      makeItem("/d/song.mp3", "user", false, 5),
      makeItem("/d/Desk.lnk", "user", false, 1),
      makeItem("/d/Pub.lnk", "public", false, 1),
      makeItem("/s/Start.desktop", "start_pinned", false, 1),
      makeItem("/t/Task.desktop", "taskbar_pinned", false, 1),
      makeItem("/d/B same.txt", "user", false, 50),
      makeItem("/d/a same.txt", "user", false, 50),
  };
  sortItems(items);
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Task", "Start", "Desk", "Pub", "Beta", "alpha", "Zeta",
                                             "new.pdf", "old.txt", "a same.txt", "B same.txt",
                                             "x.png", "b.zip", "song.mp3"}));
  // Asks the comparison itself about each neighbouring pair: a later item must never count as less
  // than the one before it. Equal items would pass, as neither is less.
  for (size_t i = 0; i + 1 < items.size(); ++i) EXPECT_FALSE(lessItem(items[i + 1], items[i]));
}

// An ".mp3" file falls into the category "other", and even that comes before a category the
// ranking does not know.
TEST(Order, UnknownCategoryRanksLast) {
  Item a = makeItem("/d/x.txt", "user");
  a.Category = "mystery";
  Item b = makeItem("/d/y.mp3", "user");
  EXPECT_TRUE(lessItem(b, a));
  EXPECT_EQ(categoryRank("mystery"), 7);
}

// The key is what decides whether two names mean the same application: lower case, single spaces,
// trimmed, without a launcher extension. ".11" and ".js" look like extensions but must stay, or
// Python 3.11 and 3.12 would both become "python 3" and be merged into one item.
TEST(ApplicationNames, ComparisonKeyStripsOnlyLauncherExtensions) {
  struct Case {
    std::string name, key;
  } cases[] = {
      {"Python 3.11", "python 3.11"},
      {"Python 3.12", "python 3.12"},
      {"Node.js", "node.js"},
      {"Tool.exe", "tool"},
      {"Tool.LNK", "tool"},
      {"Tool", "tool"},
      {"My  App.lnk", "my app"},
      {"my app.url", "my app"},
      {"  Spaced\tOut .desktop", "spaced out"},
      {"Über.appref-ms", "über"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeDisplayName(c.name), c.key) << c.name;
}

TEST(ApplicationNames, UninstallersAreLeftOut) {
  EXPECT_TRUE(shouldSkipApplicationName("Uninstall Foo.lnk"));
  EXPECT_TRUE(shouldSkipApplicationName("Remove Bar.lnk"));
  EXPECT_TRUE(shouldSkipApplicationName("卸载程序.lnk"));
  // A name that consists of a launcher extension alone is left out as well.
  EXPECT_TRUE(shouldSkipApplicationName(".lnk"));
  EXPECT_FALSE(shouldSkipApplicationName("Foo.lnk"));
}

// Latin words must match as a whole, so "Remover", "Removable" and "Reinstall" do not count, while
// "Uninstaller" is accepted as a form of its own. Chinese text has no spaces between words, so
// "卸载" is also found at the end of "软件卸载".
TEST(ApplicationNames, UninstallWordsAreWholeWords) {
  struct Case {
    const char* name;
    bool skip;
  } cases[] = {
      {"Foo Uninstaller", true},       {"uninstall-foo.desktop", true},
      {"Remove Wine Programs", true},  {"软件卸载", true},
      {"Background Remover", false},   {"Removable Drives", false},
      {"Reinstall Helper", false},     {"Uninstallation Log Viewer", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shouldSkipApplicationName(c.name), c.skip) << c.name;
}

// A Latin keyword needs a boundary on both sides, though a plural "s" may follow: "manuals"
// matches and "manually" does not. It must also be what the phrase is about. In "help browser" and
// "reference manager" the next noun names a tool, so the entry is no help text, whereas "help for
// the foo browser" is one.
TEST(HelpKeywords, WholeLatinWordsAndChineseHeads) {
  struct Case {
    const char* text;
    // Chinese puts the main noun last, so "帮助文档" matches "文档" but not "帮助", and "文档查看器", a viewer,
    // matches neither way. A space or dash after the keyword ends the phrase, which is why "帮助 -
    // foo" counts.
    const char* keyword;
    bool found;
  } cases[] = {
      {"preferences", "reference", false},
      {"keyboard preferences", "reference", false},
      {"foo --preferences", "reference", false},
      {"python reference", "reference", true},
      {"python 3.12 manuals", "manual", true},
      {"manually", "manual", false},
      {"foo manual (pdf)", "manual", true},
      {"foo-help", "help", true},
      {"helper", "help", false},
      {"/opt/help/foo", "help", true},
      {"whelp", "help", false},
      {"Éhelp", "help", false},  // a Latin letter glues
      {"帮助help", "help", true},  // a Chinese one does not
      {"reference manager", "reference", false},
      {"help browser", "help", false},
      {"help for the foo browser", "help", true},
      {"documentation", "documentation", true},
      {"python module docs", "module docs", true},
      {"文档查看器", "文档", false},
      {"帮助文档", "帮助", false},
      {"帮助文档", "文档", true},
      {"用户手册", "手册", true},
      {"foo 帮助", "帮助", true},
      {"帮助 - foo", "帮助", true},
      {"手册页查看器", "手册", false},
      {"使用说明书", "说明书", true},
      {"", "help", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hasHelpKeyword(c.text, c.keyword), c.found) << c.text << " / " << c.keyword;
}

// Name, generic name, target, arguments and categories can mark an entry as documentation. Icon,
// comment and working folder cannot, since an ordinary program may well have a help icon or
// mention its manual. The "Documentation" and "Help" categories are enough on their own, even when
// the name is just "Handbook".
TEST(AuxiliaryFilter, OnlyNamesAndWhatTheEntryRuns) {
  struct Case {
    const char* what;
    std::string name, genericName, target, arguments, icon, comment, workingDir;
    std::vector<std::string> categories;
    bool skip;
  } cases[] = {
      {"settings icon", "Settings", "", "/usr/bin/gnome-control-center", "", "preferences-system",
       "", "", {"GNOME", "Settings"}, false},
      {"--preferences", "Foo", "", "/usr/bin/foo", "--preferences", "foo", "", "", {}, false},
      {"Preferences name", "Keyboard Preferences", "", "/usr/bin/kbd", "", "", "", "", {}, false},
      {"comment", "Foo", "", "/usr/bin/foo", "", "", "Foo help and manual", "", {}, false},
      {"icon", "Foo", "", "/usr/bin/foo", "", "help-browser", "", "", {}, false},
      {"working folder", "Foo", "", "/usr/bin/foo", "", "", "", "/usr/share/help", {}, false},
      {"generic name", "Foo", "Foo Manual", "/usr/bin/foo", "", "", "", "", {}, true},
      {"generic name tool", "Foo", "Reference Manager", "/usr/bin/foo", "", "", "", "", {}, false},
      {"arguments", "Foo", "", "/usr/bin/yelp", "help:foo", "", "", "", {}, true},
      {"manuals", "Python 3.12 Manuals", "", "/usr/bin/x", "", "", "", "", {}, true},
      {"uninstall is no help", "Uninstall Foo", "", "/usr/bin/foo", "", "", "", "", {}, false},
      {"documentation category", "Handbook", "", "/usr/bin/yelp", "", "", "", "",
       {"GNOME", "GTK", "Core", "Documentation"}, true},
      {"help category", "Handbook", "", "/usr/bin/h", "", "", "", "", {"Help"}, true},
      {"viewer category", "Viewer", "", "/usr/bin/v", "", "", "", "", {"Office", "Viewer"}, false},
      {"文档查看器", "文档查看器", "文档查看器", "/usr/bin/v", "", "", "", "", {}, false},
      {"帮助文档", "帮助文档", "", "/usr/bin/v", "", "", "", "", {}, true},
  };
  for (const auto& c : cases) {
    // The entry file itself lies below a folder called "help", so each case expecting false also
    // shows that the item's own path is not searched.
    Item item = makeItem("/usr/share/help/apps/x.desktop", "start_pinned");
    item.Name = c.name;
    platform::ShortcutMetadata m;
    m.TargetPath = c.target;
    m.Arguments = c.arguments;
    m.IconLocation = c.icon;
    m.Description = c.comment;
    m.WorkingDirectory = c.workingDir;
    // The last argument holds the generic name, the categories and an empty list of further words.
    EXPECT_EQ(shouldSkipAuxiliaryPinnedEntry(item, m, "/home/ann", {c.genericName, c.categories, {}}),
              c.skip)
        << c.what;
  }
}

// The order is name, item path, target, arguments, working folder, icon, description, then the
// target's file name and the name of its folder. Parts are trimmed, and one equal to an earlier
// part is dropped ignoring case, as the icon "word" is after the name "Word". Only whole parts are
// compared, so "Office" stays although it occurs inside the target.
TEST(ClassifierText, PartsInOrderWithoutRepeats) {
  Item item = makeItem("/home/ann/.local/share/applications/word.desktop", "start_pinned");
  item.Name = "Word";
  platform::ShortcutMetadata m;
  m.TargetPath = " /opt/Office/WINWORD ";
  m.Arguments = "--new";
  m.WorkingDirectory = "/opt/office";  // equal to nothing before, kept
  m.IconLocation = "word";             // same as the name, ignoring case
  m.Description = "Write documents";
  EXPECT_EQ(classifierTextFor(item, m),
            "Word /home/ann/.local/share/applications/word.desktop /opt/Office/WINWORD --new "
            "/opt/office Write documents WINWORD Office");
  Item doc = makeItem("/d/report.pdf", "user");
  // With empty metadata only the name and the path are left, without stray spaces.
  EXPECT_EQ(classifierTextFor(doc, {}), "report.pdf /d/report.pdf");
}

// The generic name and the extra words follow the target's parts, and the categories close the
// text as a single part. Each category is trimmed and ends in ";". An empty one is dropped, and so
// is "Bad;Name", whose own semicolon would make it read as two categories.
TEST(ClassifierText, EntryWordsAndCategoriesAsOneList) {
  Item item = makeItem("/usr/share/applications/org.example.Web.desktop", "start_pinned");
  item.Name = "Web";
  platform::ShortcutMetadata m;
  m.TargetPath = "/usr/bin/epiphany";
  EntryFacts facts{"Web Browser", {"Network", " WebBrowser ", "", "Bad;Name", "GTK"}, {"www", "internet"}};
  EXPECT_EQ(classifierTextFor(item, m, facts),
            "Web /usr/share/applications/org.example.Web.desktop /usr/bin/epiphany epiphany bin "
            "Web Browser www internet Network;WebBrowser;GTK;");
}

// Here the target can be decisive under the plain name "Foo": a ".chm" file, "Manual.PDF" in
// whatever case, or a folder "help" on the way to the program. An empty target is allowed and
// leaves the decision to the name.
TEST(AuxiliaryFilter, DocumentationHelpAndSampleEntries) {
  struct Case {
    std::string path, name, target;
    bool skip;
  } cases[] = {
      {"/apps/foo.desktop", "Foo", "/usr/bin/foo", false},
      {"/apps/foo-chm.desktop", "Foo", "/opt/foo/foo.chm", true},
      {"/apps/foo-pdf.desktop", "Foo", "/opt/foo/Manual.PDF", true},
      {"/apps/foo-docs.desktop", "Foo Documentation", "/usr/bin/foo", true},
      {"/apps/foo-x.desktop", "Foo", "/opt/help/foo", true},
      {"/apps/samples.desktop", "Foo Samples", "", true},
      {"/apps/foo-zh.desktop", "Foo 帮助", "", true},
      {"/apps/foo-ok.desktop", "Foo Player", "https://example.invalid/play", false},
  };
  for (const auto& c : cases) {
    Item item = makeItem(c.path, "start_pinned");
    item.Name = c.name;
    platform::ShortcutMetadata m;
    m.TargetPath = c.target;
    EXPECT_EQ(shouldSkipAuxiliaryPinnedEntry(item, m, ""), c.skip) << c.name << " " << c.target;
  }
}

// An account may be called "help" or "Manual", which would turn each program installed below that
// home into documentation. The filter therefore takes the home folder and disregards that part of
// a path.
TEST(AuxiliaryFilter, HomeFolderNameIsNotAKeyword) {
  for (std::string home : {"/home/help", "/home/help-desk", "/home/guide/", "/srv/users/Manual"}) {
    // The trailing slash is removed only for building the paths below. The filter still receives
    // home as written, so "/home/guide/" has to work as well as "/home/guide".
    std::string h = home.back() == '/' ? home.substr(0, home.size() - 1) : home;
    Item item = makeItem(h + "/.local/share/applications/calc.desktop", "start_pinned");
    item.Name = "Calculator";
    platform::ShortcutMetadata m;
    m.TargetPath = h + "/bin/calc";
    m.WorkingDirectory = h;
    // Without a home folder the same entry is skipped. This proves that the keyword is really
    // there and that the next check passes because of the home argument.
    EXPECT_TRUE(shouldSkipAuxiliaryPinnedEntry(item, m, "")) << home;
    EXPECT_FALSE(shouldSkipAuxiliaryPinnedEntry(item, m, home)) << home;
    // The classifier text itself keeps the full paths.
    EXPECT_NE(classifierTextFor(item, m).find(h + "/bin/calc"), std::string::npos);
    // A keyword below the home folder still counts.
    m.TargetPath = h + "/help/calc";
    EXPECT_TRUE(shouldSkipAuxiliaryPinnedEntry(item, m, home)) << home;
  }
  // Only a whole folder name is the home folder.
  Item item = makeItem("/home/guide/apps/calc.desktop", "start_pinned");
  item.Name = "Calculator";
  platform::ShortcutMetadata m;
  // "/home/guide-2" begins with the text "/home/guide" but is another folder. Its "guide" is not
  // excused, so the entry is skipped.
  m.TargetPath = "/home/guide-2/bin/calc";
  EXPECT_TRUE(shouldSkipAuxiliaryPinnedEntry(item, m, "/home/guide"));
}

// The rules apply in turn: source, extension, depth, modification time, path length. A later rule
// matters only when the earlier ones tie. Several cases therefore give the losing side the newer
// time, such as 9 against 1, to show that time cannot overrule source, extension or depth.
TEST(Merge, PreferenceRules) {
  auto app = [](const std::string& path, const std::string& source, int64_t mtime) {
    Item item = makeItem(path, source, false, mtime);
    return item;
  };
  struct Case {
    const char* what;
    Item candidate, current;
    // True means the candidate replaces the current item. A full tie is false, so the item met
    // first stays.
    bool prefer;
  } cases[] = {
      {"source taskbar over start", app("/t/x.lnk", "taskbar_pinned", 1), app("/s/x.lnk", "start_pinned", 9), true},
      {"source user over public", app("/p/x.lnk", "public", 9), app("/u/x.lnk", "user", 1), false},
      {"extension lnk over exe", app("/s/x.lnk", "start_pinned", 1), app("/s/x.exe", "start_pinned", 9), true},
      {"extension desktop ranks like lnk", app("/s/x.desktop", "start_pinned", 1), app("/s/x.appref-ms", "start_pinned", 9), true},
      {"extension exe over url", app("/s/x.url", "start_pinned", 9), app("/s/x.exe", "start_pinned", 1), false},
      {"smaller depth", app("/s/a/b/x.lnk", "start_pinned", 9), app("/s/a/x.lnk", "start_pinned", 1), false},
      {"newer file", app("/s/a/x.lnk", "start_pinned", 9), app("/s/b/x.lnk", "start_pinned", 1), true},
      {"shorter path", app("/s/a/x.lnk", "start_pinned", 5), app("/s/bb/x.lnk", "start_pinned", 5), true},
      {"equal keeps current", app("/s/a/x.lnk", "start_pinned", 5), app("/s/b/x.lnk", "start_pinned", 5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(preferApplicationItem(c.candidate, c.current), c.prefer) << c.what;
}

// Eight items become six. "Tool.exe" and "Tool.lnk" share the key "tool", and the two Chrome
// launchers share "chrome", so each pair leaves one item. The text files have equal names too, but
// they are documents and both stay.
TEST(Merge, OneItemPerApplicationOthersUntouched) {
  std::vector<Item> items = {
      makeItem("/d/Tool.exe", "user", false, 1),
      makeItem("/d/Tool.lnk", "user", false, 1),
      makeItem("/d/Python 3.11.lnk", "user", false, 1),
      makeItem("/d/Python 3.12.lnk", "user", false, 1),
      makeItem("/d/a.txt", "user", false, 1),
      makeItem("/e/a.txt", "public", false, 1),
      makeItem("/s/Chrome.lnk", "start_pinned", false, 1),
      makeItem("/t/Chrome.lnk", "taskbar_pinned", false, 1),
  };
  auto out = dedupeApplicationItems(items);
  std::map<std::string, std::string> byName;
  int texts = 0;
  for (const auto& i : out) {
    if (i.Category == "application") byName[i.Name] = i.Path;
    if (i.Extension == ".txt") ++texts;
  }
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(byName["Tool"], "/d/Tool.lnk");
  // Uses count because reading through [] would insert the missing name.
  EXPECT_EQ(byName.count("Tool.exe"), 0u);
  EXPECT_EQ(byName["Python 3.11"], "/d/Python 3.11.lnk");
  EXPECT_EQ(byName["Python 3.12"], "/d/Python 3.12.lnk");
  EXPECT_EQ(byName["Chrome"], "/t/Chrome.lnk");
}

// Besides the name, two things can join a desktop launcher with a menu entry: the same file name,
// as with "firefox-esr.desktop" despite different programs, or the same program with the same
// arguments. Two menu entries are not joined this way, even if both hold.
TEST(Merge, OneApplicationByItsFileIDOrWhatItRunsWhateverItsName) {
  auto entry = [](const std::string& path, const std::string& source, const std::string& name,
                  const std::string& runs) {
    Item item = makeItem(path, source, false, 1);
    item.Name = name;
    // The key is the program, a newline and the arguments. Nothing after the newline means no
    // arguments, and such a key joins nothing: "/usr/bin/python3" alone could be running quite
    // different things. An empty key stands for an entry that runs nothing.
    item.LaunchKey = runs;
    return item;
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
    size_t applications;
  } cases[] = {
      {"a launcher copied to the desktop keeps its file name, not its translated name",
       {entry("/home/u/Desktop/firefox-esr.desktop", "user", "Firefox ESR", "/usr/bin/firefox-esr\n"),
        entry("/usr/share/applications/firefox-esr.desktop", "start_pinned", "火狐浏览器", "/usr/lib/firefox-esr/firefox-esr\n")},
       1},
      {"a desktop launcher running the same program and arguments as a menu entry",
       {entry("/home/u/Desktop/my-files.desktop", "user", "Files", "/usr/bin/nautilus\n--new-window"),
        entry("/b/org.gnome.Nautilus.desktop", "start_pinned", "文件", "/usr/bin/nautilus\n--new-window")},
       1},
      {"menu entries go by name alone, as a menu lists them",
       {entry("/a/files.desktop", "start_pinned", "Files", "/usr/bin/nautilus\n--new-window"),
        entry("/b/files.desktop", "start_pinned", "File Manager", "/usr/bin/nautilus\n--new-window")},
       2},
      {"one program, other arguments: other applications",
       {entry("/home/u/Desktop/writer.desktop", "user", "Writer", "/usr/bin/libreoffice\n--writer"),
        entry("/a/calc.desktop", "start_pinned", "Calc", "/usr/bin/libreoffice\n--calc")},
       2},
      {"nothing in common",
       {entry("/a/vim.desktop", "start_pinned", "Vim", "/usr/bin/vim\n"),
        entry("/a/emacs.desktop", "start_pinned", "Emacs", "/usr/bin/emacs\n")},
       2},
      {"a bare program without arguments names no application",
       {entry("/home/u/Desktop/script.desktop", "user", "My Script", "/usr/bin/python3\n"),
        entry("/a/python3.11.desktop", "start_pinned", "Python 3.11", "/usr/bin/python3\n")},
       2},
      {"what nothing runs is told apart by name alone",
       {entry("/a/one.desktop", "start_pinned", "One", ""), entry("/b/two.desktop", "start_pinned", "Two", "")},
       2},
  };
  for (const auto& c : cases) {
    auto out = dedupeApplicationItems(c.items);
    EXPECT_EQ(out.size(), c.applications) << c.what;
  }
  // The copy kept is the preferred one by the usual rules: the menu's, with its translated name.
  auto out = dedupeApplicationItems(cases[0].items);
  // Stops here on a wrong size, since out[0] must not be read from an empty list.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Name, "火狐浏览器");
}

// ordered_json keeps the order of insertion, so the key lists can be compared exactly. An empty
// classifier text leaves its key out altogether instead of writing an empty string.
TEST(Json, KeysInOrderAndClassifierTextOnlyWhenSet) {
  Item item = makeItem("/d/a.txt", "user", false, 5);
  nlohmann::ordered_json j = item;
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "path", "pathURI", "source", "kind",
                                            "category", "extension", "isDirectory", "modifiedUnix",
                                            "iconDataURI"}));
  item.ClassifierText = "a.txt /d/a.txt";
  j = item;
  // Index 4 lies directly after "pathURI", so "source" and the keys behind it move up by one.
  EXPECT_EQ(std::next(j.begin(), 4).key(), "classifierText");
  Snapshot s;
  nlohmann::ordered_json sj = s;
  // A snapshot without items must still give an array, so a reader can loop over it without
  // checking for null.
  EXPECT_TRUE(sj["items"].is_array());
  keys.clear();
  for (auto it = sj.begin(); it != sj.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"items", "ready", "watching", "error", "lastUpdatedLabel",
                                            "userDesktopPath", "publicDesktopPath"}));
}

}  // namespace
}  // namespace calventa::desktop
