// The rescan caches: a rescan that reuses what it built before gives exactly
// what a fresh scan of the same folders gives, whatever happened to a file
// between the two, even where its modification time stayed the same.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include "desktop/rules.h"
#include "desktop/service.h"
#include "platform/linux/inventory_linux.h"
#include "fakes/inventory_support.h"

namespace calventa::desktop {
namespace {

using namespace testing;

// Icons that depend on what the file holds (read through links), so an icon
// kept for a file that changed shows.
class ContentIcons final : public platform::FileIcons {
 public:
  // A folder's icon depends on its path alone, a file's on its path and a hash of its bytes. A
  // file that can't be opened reads as empty, so losing read permission changes its icon too.
  Result<std::string> IconDataURI(const std::string& path, bool isDirectory) override {
    if (isDirectory) return "data:image/png;base64,dir:" + path;
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "data:image/png;base64,file:" + path + ":" + std::to_string(std::hash<std::string>{}(content));
  }
};

timespec mtimeOf(const std::string& path) {
  struct stat st{};
  // lstat gives a link's own time, not its target's. The nanoseconds are kept, since a time cut to
  // seconds would differ from the original and give the change away to a cache.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

void setTime(const std::string& path, timespec t) {
  // The first value is the access time and the second the modification time. AT_SYMLINK_NOFOLLOW
  // makes this the counterpart of mtimeOf for links.
  timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Another file under path's name, carrying path's modification time.
void replaceKeepingTime(const std::string& path, const std::string& content) {
  // The time is read before the old file goes and set on the new one before the rename, so path
  // never shows a newer time. What differs afterwards is the file's identity, and its size if the
  // content's length changed.
  timespec t = mtimeOf(path);
  writeFile(path + ".new", content);
  setTime(path + ".new", t);
  fs::rename(path + ".new", path);
}

std::string entry(const std::string& name, const std::string& icon = "text-editor") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=sh\nIcon=" + icon + "\n";
}

// One way a file can change between two scans. prepare sets up files the shared fixture lacks,
// apply makes the change itself, and both get the home folder of a fresh copy.
struct Change {
  const char* what;
  std::function<void(const std::string& home)> prepare;  // before the scans that fill the caches
  std::function<void(const std::string& home)> apply;
  bool visible = true;  // whether a fresh scan differs from the one before
};

std::vector<Change> changes() {
  // Root reads files whatever their permission bits, so for root the two permission changes below
  // leave a fresh scan as it was.
  const bool root = ::geteuid() == 0;
  auto none = [](const std::string&) {};
  return {
      {"a desktop entry replaced by one of the same time and another size", none,
       [](const std::string& h) { replaceKeepingTime(h + "/Desktop/editor.desktop", entry("Word Processor")); }},
      {"a desktop entry replaced by one of the same time and size", none,
       [](const std::string& h) {
         std::string path = h + "/Desktop/editor.desktop";
         std::ifstream in(path);
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // Both texts are 16 characters long, so the size stays the same as well as the time.
         // Should the fixture lose this name, find gives npos and replace throws, so the case
         // can't pass without making its change.
         text.replace(text.find("Name=Text Editor"), 16, "Name=Text Editer");
         replaceKeepingTime(path, text);
       }},
      {"an application entry rewritten in place, its time put back", none,
       [](const std::string& h) {
         std::string path = h + "/.local/share/applications/calculator.desktop";
         timespec t = mtimeOf(path);
         // Opening for both reading and writing doesn't truncate, and the file stays the same one
         // on disk, unlike after a rename. With time and size equal too, little is left to give
         // the change away.
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
         text.replace(text.find("Name=Calculator"), 15, "Name=Calculatoz");
         // Goes back to the start, and is also needed between reading and writing on one file
         // stream. The new text is exactly as long as the old, so no old bytes remain at the end.
         f.seekp(0);
         f << text;
         // Closed before the time is put back: text still in the buffer would otherwise be written
         // later and move the time again.
         f.close();
         setTime(path, t);
       }},
      {"an application entry replaced by one of the same time", none,
       [](const std::string& h) {
         replaceKeepingTime(h + "/.local/share/applications/calculator.desktop", entry("Adding Machine", "calc"));
       }},
      {"a file renamed", none,
       [](const std::string& h) { fs::rename(h + "/Desktop/notes.txt", h + "/Desktop/notes renamed.txt"); }},
      {"a file renamed onto another of the same time",
       [](const std::string& h) { setTime(h + "/Desktop/song.mp3", mtimeOf(h + "/Desktop/photo.png")); },
       [](const std::string& h) { fs::rename(h + "/Desktop/song.mp3", h + "/Desktop/photo.png"); }},
      {"a desktop entry renamed onto another of the same time",
       [](const std::string& h) {
         writeFile(h + "/Desktop/other.desktop", entry("Other Tool", "other"));
         // The same trick for entries: after the rename, editor.desktop has its old time but is
         // another file with another name and icon inside.
         setTime(h + "/Desktop/other.desktop", mtimeOf(h + "/Desktop/editor.desktop"));
       },
       [](const std::string& h) { fs::rename(h + "/Desktop/other.desktop", h + "/Desktop/editor.desktop"); }},
      // Root reads it all the same; the entry must still be looked at again.
      {"a desktop entry made unreadable", none,
       [](const std::string& h) { fs::permissions(h + "/Desktop/editor.desktop", fs::perms::none); }, !root},
      {"an application entry made unreadable", none,
       [](const std::string& h) {
         fs::permissions(h + "/.local/share/applications/calculator.desktop", fs::perms::none);
       },
       !root},
      {"a folder in place of a file of the same time", none,
       [](const std::string& h) {
         std::string path = h + "/Desktop/notes.txt";
         // Read before the removal, because the new folder starts with the current time.
         timespec t = mtimeOf(path);
         fs::remove(path);
         fs::create_directory(path);
         setTime(path, t);
       }},
      {"a file in place of a folder of the same time", none,
       [](const std::string& h) {
         std::string path = h + "/Desktop/Projects";
         timespec t = mtimeOf(path);
         // remove_all, since plain remove fails on a folder that isn't empty.
         fs::remove_all(path);
         writeFile(path, "x");
         setTime(path, t);
       }},
      {"the entry behind a link replaced, the link unchanged",
       [](const std::string& h) {
         writeFile(h + "/elsewhere/solo.desktop", entry("Solo", "solo"));
         // The link itself never changes, so looking at it with lstat shows nothing. Only a look
         // at its target can reveal the replacement.
         fs::create_symlink(h + "/elsewhere/solo.desktop", h + "/Desktop/solo-link.desktop");
       },
       [](const std::string& h) { replaceKeepingTime(h + "/elsewhere/solo.desktop", entry("Duet", "duet")); }},
      {"the entry behind an application link replaced, the link unchanged",
       [](const std::string& h) {
         writeFile(h + "/elsewhere/tool.desktop", entry("Linked Tool", "tool"));
         // The same through the application menu folder rather than the desktop.
         fs::create_symlink(h + "/elsewhere/tool.desktop", h + "/.local/share/applications/linked.desktop");
       },
       [](const std::string& h) { replaceKeepingTime(h + "/elsewhere/tool.desktop", entry("Relinked Tool")); }},
  };
}

class ScanCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.fileIcons = std::make_shared<ContentIcons>();
    auto session = std::make_shared<MapEnvironment>();
    // A fixed session makes the reader's answers independent of the desktop the tests run under.
    session->set("XDG_CURRENT_DESKTOP", "XFCE");
    // The counter wraps the real reader, so entries are truly parsed. The fixture keeps its own
    // pointer to ask later how often a path was read.
    reader = std::make_shared<CountingReader>(platform::NewLinuxShortcutReader(session));
    platform.shortcuts = reader;
    platform.clock = std::make_shared<FakeClock>();
  }

  // Every folder lies under the test's home, so applications installed on the machine can't get
  // into the results.
  static Folders folders(const std::string& home) {
    Folders f;
    f.home = home;
    f.userDesktop = home + "/Desktop";
    f.pinnedApplicationsDir = home + "/pinned";
    f.userApplicationMenuDir = home + "/.local/share/applications";
    f.systemApplicationMenuDirs = {home + "/system/applications"};
    return f;
  }

  // The items as the page would get them, one per line for readable failures.
  static std::string scan(Service& s) {
    auto scanned = s.scanItems();
    EXPECT_TRUE(scanned.ok()) << scanned.message();
    // A failed scan gives an empty text, which would equal another failed one; the expectation
    // above has already marked the test as failed by then.
    if (!scanned.ok()) return "";
    EXPECT_TRUE(scanned->problems.empty()) << scanned->problemText();
    std::string out;
    // ordered_json keeps the fields in the order they were added, so equal items give equal lines
    // and whole scans can be compared as text.
    for (const auto& item : scanned->items) out += nlohmann::ordered_json(item).dump() + "\n";
    return out;
  }

  // Names in entries can be translated, so the language is fixed for as long as the fixture lives.
  EnvGuard language{"LANGUAGE", "en"};
  std::shared_ptr<CountingReader> reader;
  desktop::InventoryServices platform;
};

TEST_F(ScanCacheTest, ARescanAfterAChangeEqualsAFreshScan) {
  for (const auto& change : changes()) {
    SCOPED_TRACE(change.what);
    // Each change starts from its own copy of the fixture, so none builds on the one before.
    TempDir tmp("scan-cache");
    std::string home = tmp / "home";
    copyTree(fixtureHome(), home);
    change.prepare(home);
    // prepare has to come first: its files must already be known to the two scans that fill and
    // then use the caches.
    auto warm = NewService(platform, folders(home));
    std::string before = scan(*warm);
    ASSERT_EQ(scan(*warm), before);  // now from the caches

    change.apply(home);
    std::string cached = scan(*warm);
    // A new service has kept nothing from the scans above, so its answer is the measure for the
    // warm one.
    std::string fresh = scan(*NewService(platform, folders(home)));
    EXPECT_EQ(cached, fresh);
    // Without this, a change that did nothing would pass, since all three scans would be equal.
    if (change.visible) {
      EXPECT_NE(fresh, before) << "the change should show";
    }
  }
}

TEST_F(ScanCacheTest, AnEntryWhosePermissionsChangedIsReadAgain) {
  TempDir tmp("scan-cache");
  std::string home = tmp / "home";
  copyTree(fixtureHome(), home);
  auto s = NewService(platform, folders(home));
  std::string editor = home + "/Desktop/editor.desktop";
  std::string calc = home + "/.local/share/applications/calculator.desktop";
  (void)scan(*s);
  (void)scan(*s);
  // One read after two scans shows that the second was served from what was kept. Without that,
  // the count of 2 below would prove nothing.
  ASSERT_EQ(reader->count(editor), 1);
  ASSERT_EQ(reader->count(calc), 1);
  // The owner can still read the file, and its content and modification time are untouched. The
  // permission change alone has to cause the second read.
  fs::permissions(editor, fs::perms::owner_read);
  fs::permissions(calc, fs::perms::owner_read);
  (void)scan(*s);
  EXPECT_EQ(reader->count(editor), 2);
  EXPECT_EQ(reader->count(calc), 2);
}

// The sort works its keys out once per item; the order is still lessItem's,
// with paths breaking ties.
TEST(SortItemsTest, SameOrderAsLessItem) {
  std::vector<Item> items;
  const char* names[] = {"b", "B", "a", "É", "é", "z", "Zeta", "alpha", "10", "9"};
  const char* categories[] = {"application", "folder", "document", "image", "archive", "other", "odd"};
  const char* sources[] = {kSourceUser, kSourcePublic, kSourceTaskbarPinned, kSourceStartPinned, "elsewhere"};
  // A fixed seed, and a generator whose sequence the C++ standard defines, so a failure can be
  // repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    Item item;
    item.Name = names[random() % 10];
    item.Category = categories[random() % 7];
    item.Source = sources[random() % 5];
    // Gives -1 to 2, so zero and negative times are sorted as well, and so few values make ties
    // common.
    item.ModifiedUnix = static_cast<int64_t>(random() % 4) - 1;
    // The random folder in front makes path order differ from the order of creation, so leaving
    // ties as they came would be noticed.
    item.Path = "/p/" + std::to_string(random() % 50) + "/" + std::to_string(i);  // paths are unique
    items.push_back(item);
  }
  std::vector<Item> expected = items;
  // The slow but plain form of the rule. lessItem is asked both ways, and only when neither item
  // comes first does the path decide. As no two paths are equal, just one order is right, and
  // sortItems must match it whether or not it sorts stably.
  std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) {
    if (lessItem(a, b)) return true;
    if (lessItem(b, a)) return false;
    return a.Path < b.Path;
  });
  sortItems(items);
  // Must hold before the loop, which indexes both lists by the same i.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Name, expected[i].Name) << i;
    EXPECT_EQ(items[i].Category, expected[i].Category) << i;
    EXPECT_EQ(items[i].Source, expected[i].Source) << i;
    EXPECT_EQ(items[i].ModifiedUnix, expected[i].ModifiedUnix) << i;
    EXPECT_EQ(items[i].Path, expected[i].Path) << i;
  }
}

}  // namespace
}  // namespace calventa::desktop
