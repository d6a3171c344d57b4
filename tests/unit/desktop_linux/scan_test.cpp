// The complete scan on a small test HOME: order, names, filters, merging,
// depth, caches and errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "desktop/service.h"
#include "platform/linux/inventory_linux.h"
#include "fakes/inventory_support.h"

namespace calventa::desktop {
namespace {

using namespace testing;

// These are the four fields the order test compares. The defaulted equality lets a whole list of
// rows be checked in one EXPECT_EQ.
struct Row {
  std::string name, source, kind, category;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this operator through the namespace of Row, so it must stay beside the type.
// Without it a failed comparison prints raw bytes instead of names.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.name << ", " << r.source << ", " << r.kind << ", " << r.category << "}";
}

// GoogleTest builds a new fixture for each test, so a test may write, rename or break files in its
// home without touching another test. A test first arranges the disk, then makes a service from
// platform and folders().
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs once the whole object is built, so a derived class's homeName() is the one called
    // here. From the constructor the base version would run.
    home = tmp.path() + "/" + homeName();
    copyTree(fixtureHome(), home);
    // The offsets give the documents distinct, known times. Report.PDF, for example, gets
    // 1700000010, which the order test expects back as ModifiedUnix.
    int64_t t = 1700000000;
    // Documents newest first: notes.txt, shared.txt (public), Report.PDF.
    setMtime(home + "/Desktop/Report.PDF", t + 10);
    setMtime(home + "/public/Desktop/shared.txt", t + 20);
    setMtime(home + "/Desktop/notes.txt", t + 30);
    // The fixture keeps its own pointers to the icons and the reader, so a test can look at their
    // counts while the service uses the same objects.
    icons = std::make_shared<CountingIcons>();
    auto session = std::make_shared<MapEnvironment>();
    // The desktop name comes from a map and not from the machine's environment, so entries limited
    // to some desktops are filtered alike wherever the tests run.
    session->set("XDG_CURRENT_DESKTOP", "XFCE");
    // The real Linux reader does the work inside the counter, so the entries are truly parsed
    // while each path's reads are counted.
    reader = std::make_shared<CountingReader>(platform::NewLinuxShortcutReader(session));
    platform.fileIcons = icons;
    platform.shortcuts = reader;
    platform.clock = std::make_shared<FakeClock>();
  }

  virtual std::string homeName() const { return "home"; }

  // Every path lies inside the temporary home, so nothing installed on the machine gets into a
  // scan. The value is built anew on each call, and a test can clear or add folders before it
  // makes a service.
  Folders folders() const {
    Folders f;
    f.home = home;
    f.userDesktop = home + "/Desktop";
    f.publicDesktop = home + "/public/Desktop";
    f.pinnedApplicationsDir = home + "/pinned";
    f.userApplicationMenuDir = home + "/.local/share/applications";
    f.systemApplicationMenuDirs = {home + "/system/applications"};
    return f;
  }

  // For tests in which any problem at all is a failure. A scan that succeeds but reports a problem
  // folder fails the test here too.
  std::vector<Item> scan(Service& s) {
    auto scanned = s.scanItems();
    EXPECT_TRUE(scanned.ok()) << scanned.message();
    // ASSERT_TRUE may only be used in functions returning void, so the failure is recorded above
    // and an empty list is returned before the missing value is touched.
    if (!scanned.ok()) return {};
    EXPECT_TRUE(scanned->problems.empty()) << scanned->problemText();
    return std::move(scanned->items);
  }

  static std::vector<Row> rows(const std::vector<Item>& items) {
    std::vector<Row> out;
    for (const auto& i : items) out.push_back({i.Name, i.Source, i.Kind, i.Category});
    return out;
  }

  // Gives the first item of that name, or null. The pointer points into the list passed in, so
  // that list must be kept in a variable for as long as the pointer is used.
  static const Item* find(const std::vector<Item>& items, const std::string& name) {
    for (const auto& i : items)
      if (i.Name == name) return &i;
    return nullptr;
  }

  // As a member this is in place before SetUp and the test body, so the expected names, such as
  // Calculator, are the English ones whatever the machine's language is.
  EnvGuard language{"LANGUAGE", "en"};
  TempDir tmp;
  std::string home;
  std::shared_ptr<CountingIcons> icons;
  std::shared_ptr<CountingReader> reader;
  desktop::InventoryServices platform;
};

TEST_F(ScanTest, OrderAcrossCategoriesAndSources) {
  auto s = NewService(platform, folders());
  auto items = scan(*s);
  // Applications come first, ordered by source and then by name; folders, documents, images,
  // archives and the rest follow. Names are ordered without regard to case: photos.zip precedes
  // Projects, which plain byte order would put first. Documents go by time across both desktops,
  // so the public shared.txt (+20) stands between notes.txt (+30) and Report.PDF (+10).
  std::vector<Row> expected = {
      {"Chrome", "taskbar_pinned", "application", "application"},
      {"Calculator", "start_pinned", "application", "application"},
      {"Four Levels Down", "start_pinned", "application", "application"},
      {"Python 3.11", "start_pinned", "application", "application"},
      {"Python 3.12", "start_pinned", "application", "application"},
      {"Shared Tool", "start_pinned", "application", "application"},
      {"Text Editor", "user", "application", "application"},
      {"photos.zip", "user", "folder", "folder"},
      {"Projects", "user", "folder", "folder"},
      {"notes.txt", "user", "file", "document"},
      {"shared.txt", "public", "file", "document"},
      {"Report.PDF", "user", "file", "document"},
      {"photo.png", "user", "file", "image"},
      {"backup.zip", "user", "file", "archive"},
      {"song.mp3", "user", "file", "other"},
  };
  EXPECT_EQ(rows(items), expected);
  const Item* report = find(items, "Report.PDF");
  ASSERT_NE(report, nullptr);
  // The extension is lowered to .pdf while Name and Path keep the spelling found on disk.
  EXPECT_EQ(report->Extension, ".pdf");
  EXPECT_EQ(report->Path, home + "/Desktop/Report.PDF");
  EXPECT_EQ(report->ModifiedUnix, 1700000010);
  // The home is written "~": it names the user, and organizing must not match it.
  EXPECT_EQ(report->ClassifierText, "Report.PDF ~/Desktop/Report.PDF");
  // The fake's answer holds the path and a "file:" or "dir:" mark, so the URI shows which kind of
  // icon was asked for and for which entry.
  EXPECT_EQ(report->IconDataURI, "data:image/png;base64,file:" + report->Path);
  // photos.zip is a folder on disk. It keeps the extension .zip, but its kind, category and icon
  // are those of a folder, unlike the file backup.zip, which counts as an archive.
  const Item* folder = find(items, "photos.zip");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Extension, ".zip");
  EXPECT_EQ(folder->IconDataURI, "data:image/png;base64,dir:" + folder->Path);
}

TEST_F(ScanTest, HiddenEntriesAreLeftOut) {
  // The byte 0xff occurs in no valid UTF-8 text. The space after it also ends the hex escape,
  // which would otherwise swallow any following hex digit.
  std::string bad = home + "/Desktop/bad\xff name.txt";
  writeFile(bad, "latin-1 name");
  auto items = scan(*NewService(platform, folders()));
  for (const auto& i : items) {
    for (const char* name : {".secret", ".hidden", "private.txt", "Desktop.INI", "Never Shown"})
      EXPECT_NE(i.Name, name);
    EXPECT_EQ(i.Path.find("bad"), std::string::npos) << "a name that is not UTF-8 was listed";
  }
  Snapshot snap;
  snap.Items = items;
  nlohmann::ordered_json j = snap;
  // By default dump() throws on text that is not UTF-8, so a single bad name in the list would
  // keep the whole snapshot from being written.
  EXPECT_NO_THROW((void)j.dump());
}

TEST_F(ScanTest, MenuRulesFiltersAndDepth) {
  auto items = scan(*NewService(platform, folders()));
  for (const char* absent :
       {"Foo Uninstaller", "Remove Wine Programs", "Foo Documentation", "Foo Online",
        "Background Service", "Deleted App", "Missing Program", "KDE Only", "Not In XFCE",
        "Five Levels Down", "notes", "Override"}) {
    for (const auto& i : items) {
      // Only applications are compared, because the rules under test are those for menu entries; a
      // file or folder may bear one of these names.
      if (i.Category == "application") {
        EXPECT_NE(i.Name, absent);
      }
    }
  }
  // Together with the absent "Five Levels Down" this pins the depth limit from both sides.
  EXPECT_NE(find(items, "Four Levels Down"), nullptr);
  const Item* calc = find(items, "Calculator");
  ASSERT_NE(calc, nullptr);
  EXPECT_NE(calc->ClassifierText.find("Perform arithmetic"), std::string::npos);
  EXPECT_NE(calc->ClassifierText.find("accessories-calculator"), std::string::npos);
}

// Organizing reads an entry's categories and keywords from its classifier
// text; the user's home stays out of it (a home named "sedgewick" holds "edge").
TEST_F(ScanTest, ClassifierTextOfAnEntryHasItsWordsAndNoHome) {
  auto items = scan(*NewService(platform, folders()));
  const Item* calc = find(items, "Calculator");
  ASSERT_NE(calc, nullptr);
  const std::string& text = calc->ClassifierText;
  // The search text starts with a space, so it matches only where the value begins a new part of
  // the classifier text. Categories keep their semicolons, while the keywords below are parted by
  // spaces.
  EXPECT_NE(text.find(" Utility;Calculator;"), std::string::npos) << text;
  EXPECT_NE(text.find(" math sum"), std::string::npos) << text;
  EXPECT_NE(text.find("~/.local/share/applications/calculator.desktop"), std::string::npos) << text;
  for (const auto& i : items) EXPECT_EQ(i.ClassifierText.find(home), std::string::npos) << i.ClassifierText;
}

TEST_F(ScanTest, PipesAreNeverReadAndLinksAreFollowedForReading) {
  std::string apps = home + "/.local/share/applications";
  // Opening a pipe for reading blocks until someone writes to it, so a scan that opened one of
  // these three would hang and never reach the checks.
  ASSERT_EQ(::mkfifo((apps + "/pipe.desktop").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((apps + "/.hidden").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((home + "/Desktop/pipe.desktop").c_str(), 0600), 0);
  // The program is sh because an entry whose program cannot be found is left out, and sh is
  // present on any Linux machine.
  writeFile(home + "/elsewhere/solo.desktop", "[Desktop Entry]\nType=Application\nName=Solo\nExec=sh\n");
  std::filesystem::create_symlink(home + "/elsewhere/solo.desktop", home + "/Desktop/calc-link.desktop");
  auto items = scan(*NewService(platform, folders()));  // returns: nothing blocked
  // The item is looked up by path, since its name comes from the file the link points to: the path
  // stays calc-link.desktop but the name is Solo.
  const Item* link = nullptr;
  for (const auto& i : items)
    if (i.Path == home + "/Desktop/calc-link.desktop") link = &i;
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Name, "Solo");
  EXPECT_EQ(link->Kind, "application");
  for (const auto& i : items) EXPECT_NE(i.Path, apps + "/pipe.desktop");
}

TEST_F(ScanTest, UserEntryShadowsTheSystemEntryOfTheSameID) {
  // Without this file no application called Override is listed, as the menu rules test checks, so
  // its appearance must come from the user's copy.
  writeFile(home + "/.local/share/applications/override.desktop",
            "[Desktop Entry]\nType=Application\nName=Override\nExec=sh\n");
  // Shared Tool is normally listed from the system menu. The user's copy has to take its place
  // before NoDisplay is applied; if hidden entries were dropped first, the system copy would show
  // again.
  writeFile(home + "/.local/share/applications/shared-tool.desktop",
            "[Desktop Entry]\nType=Application\nName=Shared Tool\nExec=sh\nNoDisplay=true\n");
  auto items = scan(*NewService(platform, folders()));
  const Item* o = find(items, "Override");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Path, home + "/.local/share/applications/override.desktop");
  EXPECT_EQ(find(items, "Shared Tool"), nullptr);
}

TEST_F(ScanTest, MergeKeepsTheBestPlacedCopy) {
  auto items = scan(*NewService(platform, folders()));
  // Copies are counted because find() stops at the first match and would not notice a second one.
  int chromes = 0;
  for (const auto& i : items)
    if (i.Name == "Chrome") ++chromes;
  EXPECT_EQ(chromes, 1);
  EXPECT_EQ(find(items, "Chrome")->Path, home + "/pinned/chrome.desktop");
  // Without the pin, the start-menu copy beats the desktop shortcut.
  Folders f = folders();
  // An empty path switches the pinned folder off, so the next best copy has to win.
  f.pinnedApplicationsDir.clear();
  items = scan(*NewService(platform, f));
  EXPECT_EQ(find(items, "Chrome")->Path, home + "/system/applications/sub/chrome.desktop");
  EXPECT_EQ(find(items, "Chrome")->Source, "start_pinned");
}

TEST_F(ScanTest, FavouriteFilesArePinned) {
  Folders f = folders();
  f.pinnedApplicationsDir.clear();
  // The same file is a start_pinned item in the order test, so being named here is what lifts it
  // to the taskbar. The missing second file must be passed over quietly, since scan() fails on any
  // reported problem.
  f.favouriteApplicationFiles = {home + "/system/applications/shared-tool.desktop", home + "/missing.desktop"};
  auto items = scan(*NewService(platform, f));
  const Item* tool = find(items, "Shared Tool");
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Source, "taskbar_pinned");
}

TEST_F(ScanTest, LocalisedNames) {
  // This guard lies over the fixture's English one and ends first, as locals are destroyed before
  // the fixture's members. It has to be set before the scan reads the entries.
  EnvGuard de("LANGUAGE", "de");
  auto items = scan(*NewService(platform, folders()));
  EXPECT_NE(find(items, "Rechner"), nullptr);
  EXPECT_NE(find(items, "Texteditor"), nullptr);
}

TEST_F(ScanTest, CachesReadOnlyWhatChanged) {
  // One service is used throughout, because the test is about what it remembers from one refresh
  // to the next. The counts below add up over the whole test.
  auto s = NewService(platform, folders());
  std::string calc = home + "/.local/share/applications/calculator.desktop";
  std::string notes = home + "/Desktop/notes.txt";
  std::string editor = home + "/Desktop/editor.desktop";
  (void)s->refresh("");
  EXPECT_EQ(reader->count(calc), 1);
  EXPECT_EQ(reader->count(editor), 1);
  EXPECT_EQ(icons->count(calc), 1);
  EXPECT_EQ(icons->count(notes), 1);
  // An entry that is read and then left out costs a read too, so the refusal itself must be
  // remembered. Otherwise every refresh would read it again.
  int hiddenReads = reader->count(home + "/.local/share/applications/nodisplay.desktop");
  EXPECT_EQ(hiddenReads, 1);

  (void)s->refresh("");
  EXPECT_EQ(reader->count(calc), 1) << "an unchanged entry was read again";
  EXPECT_EQ(reader->count(home + "/.local/share/applications/nodisplay.desktop"), 1);
  EXPECT_EQ(icons->count(calc), 1) << "an unchanged icon was extracted again";
  EXPECT_EQ(icons->count(notes), 1);
  // A merged-away copy costs no icon at all.
  EXPECT_EQ(icons->count(home + "/Desktop/Chrome.lnk"), 0);

  writeFile(calc, "[Desktop Entry]\nType=Application\nName=Calculator\nExec=sh\nComment=Sums\n");
  // A time far from the present makes the change visible even if the file was first written within
  // the same second.
  setMtime(calc, 1800000000);
  auto refreshed = s->refresh("");
  ASSERT_TRUE(refreshed.ok()) << refreshed.message();
  const Snapshot& snap = *refreshed;
  EXPECT_EQ(reader->count(calc), 2);
  EXPECT_EQ(icons->count(calc), 2);
  const Item* item = find(snap.Items, "Calculator");
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->ClassifierText.find("Sums"), std::string::npos);

  // A renamed file leaves no stale icon behind.
  std::filesystem::rename(notes, notes + ".moved");
  (void)s->refresh("");
  // The file comes back with its old time and content, so only the entry dropped by the scan in
  // between can explain a second extraction.
  std::filesystem::rename(notes + ".moved", notes);
  (void)s->refresh("");
  EXPECT_EQ(icons->count(notes), 2);

  // A failed icon is not cached: the next scan tries again.
  icons->failing.insert(notes);
  // The new time makes the remembered icon out of date, so the next scan asks for it again and
  // meets the failure set up above.
  setMtime(notes, 1800000001);
  auto failed = s->refresh("");
  ASSERT_TRUE(failed.ok()) << "a failed icon fails no scan";
  // The item stays in the list, just without an icon.
  EXPECT_EQ(find(failed->Items, "notes.txt")->IconDataURI, "");
  (void)s->refresh("");
  // Two extractions came before, the failed one is the third, and the repeated try is the fourth.
  // Had the failure been remembered, the count would stay at 3.
  EXPECT_EQ(icons->count(notes), 4);
}

TEST_F(ScanTest, FolderErrorsAreReportedEvenBesideItems) {
  // Folders that exist but cannot be listed (plain files stand in for
  // unreadable folders, which root could read anyway).
  writeFile(tmp / "not-a-folder-1", "x");
  writeFile(tmp / "not-a-folder-2", "x");
  // Only the two desktop folders are set. The others are empty and skipped, so nothing is found
  // and the problems become the error of the scan itself.
  Folders f;
  f.userDesktop = tmp / "not-a-folder-1";
  f.publicDesktop = tmp / "not-a-folder-2";
  auto s = NewService(platform, f);
  auto st = s->scanItems();
  ASSERT_FALSE(st.ok());
  // Both failures are told, one to a line, with the user's desktop before the public one.
  EXPECT_EQ(st.message(), "read desktop path " + f.userDesktop + ": Not a directory\nread desktop path " +
                              f.publicDesktop + ": Not a directory");
  auto refreshed = s->refresh("");
  EXPECT_EQ(refreshed.message(), st.message());
  // The failed scan is still published, and says why.
  Snapshot snap = s->Snapshot();
  EXPECT_TRUE(snap.Items.empty());
  EXPECT_FALSE(snap.Ready);
  EXPECT_EQ(snap.Error, st.message());

  // One folder that can be read is enough to turn the same two failures from an error into
  // problems listed beside the items.
  f.userApplicationMenuDir = home + "/.local/share/applications";
  auto withApps = NewService(platform, f);
  auto found = withApps->scanItems();
  ASSERT_TRUE(found.ok()) << found.message();
  EXPECT_FALSE(found->items.empty());
  // Applications were found, but the broken desktop folders are still reported, one each.
  ASSERT_EQ(found->problems.size(), 2u);
  EXPECT_EQ(found->problems[0].message(), "read desktop path " + f.userDesktop + ": Not a directory");
  EXPECT_EQ(found->problemText(), st.message());
  auto shown = withApps->refresh("");
  ASSERT_TRUE(shown.ok()) << shown.message();
  EXPECT_TRUE(shown->Ready);
  // Ready and Error may both be set: the list can be used, and the page can still say what is
  // lacking from it.
  EXPECT_EQ(shown->Error, st.message());
  EXPECT_EQ(withApps->Snapshot().Error, st.message());
}

TEST_F(ScanTest, MissingFoldersAreNoError) {
  Folders f = folders();
  // A folder that does not exist counts as empty, unlike one that exists but cannot be listed,
  // which the test above expects to be reported.
  f.publicDesktop = home + "/no/such/Desktop";
  f.systemApplicationMenuDirs.push_back(home + "/nowhere/applications");
  auto s = NewService(platform, f);
  auto refreshed = s->refresh("");
  ASSERT_TRUE(refreshed.ok()) << refreshed.message();
  const Snapshot& snap = *refreshed;
  EXPECT_TRUE(snap.Ready);
  EXPECT_EQ(snap.Error, "");
  EXPECT_NE(find(snap.Items, "notes.txt"), nullptr);
}

TEST_F(ScanTest, UnresolvedFoldersNeverBecomeRelative) {
  Folders f;
  f.userDesktop = "Desktop";  // what an unset HOME would give
  f.userApplicationMenuDir = "";
  // Of the three entries one remains: the relative path is dropped and the repeated one is kept
  // once. A relative path would be looked up in whatever directory the process was started from.
  f.systemApplicationMenuDirs = {"share/applications", home + "/system/applications",
                            home + "/system/applications"};
  auto s = NewService(platform, f);
  EXPECT_EQ(s->folders().userDesktop, "");
  EXPECT_EQ(s->folders().systemApplicationMenuDirs, std::vector<std::string>{home + "/system/applications"});
  // No scan has run yet, so the snapshot must show the cleaned folders from the start.
  EXPECT_EQ(s->Snapshot().UserDesktopPath, "");
}

// A home folder whose name holds a documentation keyword.
class HelpHomeTest : public ScanTest {
 protected:
  // The name holds both "help" and "guide". A documentation filter that looked at the full path
  // would drop every application below this home.
  std::string homeName() const override { return "helpdesk-guide"; }
};

TEST_F(HelpHomeTest, ApplicationsStayListed) {
  auto items = scan(*NewService(platform, folders()));
  for (const char* name : {"Calculator", "Python 3.11", "Four Levels Down", "Shared Tool"})
    EXPECT_NE(find(items, name), nullptr) << name;
  // The filter must still work on the entry itself, so the documentation entry stays out.
  EXPECT_EQ(find(items, "Foo Documentation"), nullptr);
}

}  // namespace
}  // namespace calventa::desktop
