// Reading .desktop entries and .url files, opening and trashing on Linux.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/linux/inventory_linux.h"
#include "fakes/inventory_support.h"

namespace calventa::platform {
namespace {

using desktop::testing::EnvGuard;
using desktop::testing::fixtureHome;
using desktop::testing::TempDir;
using desktop::testing::writeFile;

const std::string kApps = fixtureHome() + "/.local/share/applications/";

// GLib reads the data folder once per process, so the trash of every test
// here is chosen before any test runs: a private one beside the executable.
const std::string kDataHome = [] {
  std::string dir =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/test-tmp/data-home";
  std::filesystem::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  return dir;
}();

// A reader for a session of that desktop; the process's variables stay.
std::shared_ptr<ShortcutReader> readerIn(const std::string& currentDesktop) {
  auto env = std::make_shared<MapEnvironment>();
  env->set("XDG_CURRENT_DESKTOP", currentDesktop);
  return NewLinuxShortcutReader(env);
}

TEST(DesktopEntry, ExecTargetArgumentsAndLocalisedTexts) {
  EnvGuard lang("LANGUAGE", "de");
  auto reader = NewLinuxShortcutReader();
  auto e = reader->ReadDesktopEntry(kApps + "calculator.desktop");
  ASSERT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(e->Name, "Rechner");
  EXPECT_TRUE(e->Listed);
  EXPECT_EQ(e->metadata.TargetPath.substr(e->metadata.TargetPath.rfind('/')), "/sh");
  EXPECT_EQ(e->metadata.TargetPath.front(), '/');  // found on PATH
  EXPECT_EQ(e->metadata.Arguments, "-c echo calc --name=");
  EXPECT_EQ(e->metadata.WorkingDirectory, "/tmp");
  EXPECT_EQ(e->metadata.IconLocation, "accessories-calculator");
  EXPECT_EQ(e->metadata.Description, "Rechnen");
  auto m = reader->ResolveShortcutMetadata("  " + kApps + "calculator.desktop  ");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->TargetPath, e->metadata.TargetPath);
}

TEST(DesktopEntry, EntriesLeftOutOfMenus) {
  struct Case {
    const char* file;
    bool listed;
  } cases[] = {
      {"calculator.desktop", true},     {"nodisplay.desktop", false},
      {"deleted.desktop", false},       {"missing-program.desktop", false},
      {"kde-only.desktop", false},      {"not-in-xfce.desktop", false},
      {"python3.11.desktop", true},
  };
  auto reader = readerIn("XFCE");
  for (const auto& c : cases) {
    auto e = reader->ReadDesktopEntry(kApps + c.file);
    ASSERT_TRUE(e.ok()) << c.file;
    EXPECT_EQ(e->Listed, c.listed) << c.file;
  }
  auto kde = readerIn("KDE");
  EXPECT_TRUE(kde->ReadDesktopEntry(kApps + "kde-only.desktop")->Listed);
  EXPECT_TRUE(kde->ReadDesktopEntry(kApps + "not-in-xfce.desktop")->Listed);
}

TEST(DesktopEntry, GenericNameAndCategories) {
  EnvGuard lang("LANGUAGE", "zh_CN");
  TempDir dir;
  writeFile(dir / "viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Document Viewer\nName[zh_CN]=文档查看器\n"
            "GenericName=Document Viewer\nGenericName[zh_CN]=文档查看器\nExec=sh %U\n"
            "Categories=GNOME;GTK;Office;Viewer;\n");
  auto e = NewLinuxShortcutReader()->ReadDesktopEntry(dir / "viewer.desktop");
  ASSERT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(e->Name, "文档查看器");
  EXPECT_EQ(e->GenericName, "文档查看器");
  EXPECT_EQ(e->Categories, (std::vector<std::string>{"GNOME", "GTK", "Office", "Viewer"}));
}

TEST(DesktopEntry, KeywordsInTheUsersLanguage) {
  EnvGuard lang("LANGUAGE", "zh_CN");
  TempDir dir;
  writeFile(dir / "player.desktop",
            "[Desktop Entry]\nType=Application\nName=Player\nExec=sh %U\n"
            "Keywords=music;songs ;\nKeywords[zh_CN]=音乐;歌曲;\n");
  auto e = NewLinuxShortcutReader()->ReadDesktopEntry(dir / "player.desktop");
  ASSERT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(e->Keywords, (std::vector<std::string>{"音乐", "歌曲"}));
  writeFile(dir / "plain.desktop", "[Desktop Entry]\nType=Application\nName=P\nExec=sh\nKeywords=music;songs ;\n");
  EnvGuard c("LANGUAGE", "C");
  EXPECT_EQ(NewLinuxShortcutReader()->ReadDesktopEntry(dir / "plain.desktop")->Keywords,
            (std::vector<std::string>{"music", "songs"}));
}

// Listed only when it can be started; the launcher refuses the same entries
// and says why.
TEST(DesktopEntry, OnlyEntriesThatCanStartAreListed) {
  TempDir dir;
  writeFile(dir / "bin/tool", "#!/bin/sh\n");
  ::chmod((dir / "bin/tool").c_str(), 0755);
  writeFile(dir / "bin/plain", "not executable\n");
  std::string tool = dir / "bin/tool";
  std::string plain = dir / "bin/plain";
  struct Case {
    const char* what;
    std::string body;
    bool listed;
    const char* reason;
  } cases[] = {
      {"on PATH", "Type=Application\nExec=sh -c true\n", true, ""},
      {"absolute", "Type=Application\nExec=" + tool + " %f\n", true, ""},
      {"quoted", "Type=Application\nExec=\"" + tool + "\" --x\n", true, ""},
      {"missing on PATH", "Type=Application\nExec=calventa-test-missing-program %U\n", false,
       "its program \"calventa-test-missing-program\" is not installed"},
      {"absolute missing", "Type=Application\nExec=/opt/calventa-test-gone/bin/gone\n", false,
       "its program \"/opt/calventa-test-gone/bin/gone\" is not installed"},
      {"not executable", "Type=Application\nExec=" + plain + "\n", false, "is not installed"},
      {"a folder", "Type=Application\nExec=" + dir.path() + "\n", false, "is not installed"},
      {"TryExec missing", "Type=Application\nExec=sh\nTryExec=calventa-test-missing\n", false,
       "its program \"calventa-test-missing\" is not installed"},
      {"no Exec", "Type=Application\n", false, "it has no Exec line"},
      {"D-Bus", "Type=Application\nDBusActivatable=true\n", true, ""},
      {"bad quoting", "Type=Application\nExec=\"sh\n", false, "its Exec line cannot be read"},
      {"no type", "Exec=sh\n", false, "its type \"\" is not an application"},
      {"directory", "Type=Directory\nExec=sh\n", false, "is not an application"},
      {"link", "Type=Link\nURL=https://example.invalid/\n", true, ""},
      {"link without URL", "Type=Link\n", false, "the link has no URL"},
  };
  auto reader = NewLinuxShortcutReader();
  auto ops = NewLinuxFileOperations();
  int n = 0;
  for (const auto& c : cases) {
    std::string path = dir / ("e" + std::to_string(n++) + ".desktop");
    writeFile(path, "[Desktop Entry]\nName=Entry\n" + c.body);
    auto e = reader->ReadDesktopEntry(path);
    ASSERT_TRUE(e.ok()) << c.what;
    EXPECT_EQ(e->Listed, c.listed) << c.what;
    if (!c.listed && std::string(c.reason) != "the link has no URL") {
      Status st = ops->OpenPath(path);
      ASSERT_FALSE(st.ok()) << c.what;
      EXPECT_NE(st.message().find("is not a launchable application entry: "), std::string::npos)
          << st.message();
      EXPECT_NE(st.message().find(c.reason), std::string::npos) << c.what << ": " << st.message();
    }
  }
}

TEST(DesktopEntry, LinksUrlFilesAndOtherFiles) {
  TempDir dir;
  auto reader = NewLinuxShortcutReader();
  auto link = reader->ReadDesktopEntry(kApps + "foo-guide.desktop");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->metadata.TargetPath, "https://example.invalid/foo/index.html");

  writeFile(dir / "site.url", "[InternetShortcut]\nURL=https://example.invalid/\n");
  auto url = reader->ResolveShortcutMetadata(dir / "site.url");
  ASSERT_TRUE(url.ok()) << url.message();
  EXPECT_EQ(url->TargetPath, "https://example.invalid/");
  EXPECT_EQ(url->Arguments, "");

  writeFile(dir / "win.lnk", std::string("L\0\0\0", 4));
  auto lnk = reader->ResolveShortcutMetadata(dir / "win.lnk");
  ASSERT_TRUE(lnk.ok());
  EXPECT_EQ(lnk->TargetPath, "");

  writeFile(dir / "tool.exe", "MZ");
  EXPECT_FALSE(reader->ResolveShortcutMetadata(dir / "tool.exe").ok());
  auto empty = reader->ResolveShortcutMetadata("   ");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.message(), "resolve shortcut metadata: empty path");
  writeFile(dir / "broken.desktop", "no group here\n");
  EXPECT_FALSE(reader->ReadDesktopEntry(dir / "broken.desktop").ok());
}

TEST(FileOperations, TrashMovesAndNeverDeletes) {
  TempDir home("trash-home");
  auto ops = NewLinuxFileOperations();
  std::string name = "victim-" + std::to_string(::getpid()) + ".txt";
  std::string victim = home / ("Desktop/" + name);
  writeFile(victim, "bye");
  Status st = ops->MoveToTrash(victim);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_FALSE(std::filesystem::exists(victim));
  std::string trashed = kDataHome + "/Trash/files/" + name;
  EXPECT_TRUE(std::filesystem::exists(trashed));
  std::filesystem::remove(trashed);
  std::filesystem::remove(kDataHome + "/Trash/info/" + name + ".trashinfo");

  EXPECT_EQ(ops->MoveToTrash("  ").message(), "move to trash: empty path");
  Status missing = ops->MoveToTrash(home / "Desktop/missing.txt");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.message().rfind("g_file_trash failed:", 0), 0u) << missing.message();

  // Where no trash can take a file (a tmpfs), it stays where it is.
  std::string shm = "/dev/shm/calventa-trash-test-" + std::to_string(::getpid());
  if (FILE* f = std::fopen(shm.c_str(), "w")) {
    std::fclose(f);
    Status failed = ops->MoveToTrash(shm);
    if (!failed.ok()) {
      EXPECT_TRUE(std::filesystem::exists(shm)) << "a file that cannot be trashed was deleted";
    }
    std::remove(shm.c_str());
  }
}

TEST(FileOperations, OpenRejectsWhatItCannotOpen) {
  auto ops = NewLinuxFileOperations();
  EXPECT_EQ(ops->OpenPath("").message(), "open path failed: empty path");
  EXPECT_FALSE(ops->OpenPath("relative/file.txt").ok());
  EXPECT_FALSE(ops->OpenPath(std::string("/tmp/a\0b", 8)).ok());
  Status st = ops->OpenPath("/nonexistent/calventa/file.txt");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message().rfind("open path failed:", 0), 0u) << st.message();
}

TEST(InventoryFolders, XdgFoldersAreAbsolute) {
  InventoryFolders f = ResolveLinuxInventoryFolders();
  for (const auto& p : {f.home, f.userDesktop, f.userApplicationMenuDir}) {
    if (!p.empty()) {
      EXPECT_EQ(p.front(), '/') << p;
    }
  }
  for (const auto& p : f.systemApplicationMenuDirs) EXPECT_EQ(p.front(), '/') << p;
}

TEST(FileOperations, OpeningWhatNothingHandlesSaysSoAndShowInFolderChecksThePath) {
  TempDir dir;
  auto ops = NewLinuxFileOperations();
  // Bytes no type is known for: no application is registered for them.
  std::string blob = dir / "data.calventa-unknown";
  writeFile(blob, std::string("\x01\x02\x03\x00\xff\xfe\x10\x11", 8));
  Status st = ops->OpenPath(blob);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message().rfind(std::string("open path failed: ") + kNoApplicationError, 0), 0u)
      << st.message();

  struct Case {
    std::string path, error;
  } cases[] = {
      {"", "show in folder: \"\" is not an absolute path"},
      {"Desktop/a.txt", "show in folder: \"Desktop/a.txt\" is not an absolute path"},
      {dir / "missing.txt", "show in folder: \"" + (dir / "missing.txt") + "\" does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(ops->ShowInFolder(c.path).message(), c.error) << c.path;
}

}  // namespace
}  // namespace calventa::platform
