// Shortcut metadata read back from .lnk files the shell wrote and from .url files.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/windows/shortcut_metadata_windows.h"
#include "shell_files.h"

namespace calventa::platform {
namespace {

using namespace testing;

// Writes shortcuts into a temporary folder made for each test and reads them back through one
// reader, comparing the fields or the error text. The cases cover links, .url files, paths that
// are no usable shortcut, and a caller whose thread has already joined a COM apartment. The folder
// is removed with an error code, so a failed removal does not throw out of the teardown.
class Shortcuts : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(dir), ec);
  }
  std::string dir = calventa::testing::makeTempFolder("calventa-links");
  std::shared_ptr<ShortcutReader> reader = NewWindowsShortcutReader();
};

// Arguments and description are written with spaces around them and must come back without, while
// the quotes and spaces inside the arguments stay. The icon is reported as path, comma and index:
// shell32.dll with index 3 ends in ",3", and a link with no icon set gives just ",0".
TEST_F(Shortcuts, LinksGiveTheirFieldsTrimmed) {
  struct Case {
    std::string file;
    LinkSpec spec;
    ShortcutMetadata want;
  } cases[] = {
      {"Editor.lnk",
       {"C:\\windows\\notepad.exe", "  \"C:\\My Notes\\a b.txt\" --new  ", "C:\\windows", 
        "C:\\windows\\system32\\shell32.dll", 3, " Writes notes "},
       {"C:\\windows\\notepad.exe", "\"C:\\My Notes\\a b.txt\" --new", "C:\\windows",
        "C:\\windows\\system32\\shell32.dll,3", "Writes notes"}},
      {"Zettel – 日本語.lnk",
       {"C:\\windows\\notepad.exe", "", "", "", 0, "Ünïcödé 説明"},
       {"C:\\windows\\notepad.exe", "", "", ",0", "Ünïcödé 説明"}},
  };
  for (const auto& c : cases) {
    std::string path = dir + "/" + c.file;
    ASSERT_TRUE(writeLink(path, c.spec)) << c.file;
    // The path itself is padded too, so the reader has to trim it before opening the file.
    auto got = reader->ResolveShortcutMetadata("  " + path + " ");
    ASSERT_TRUE(got.ok()) << c.file << ": " << got.message();
    EXPECT_EQ(got->TargetPath, c.want.TargetPath) << c.file;
    EXPECT_EQ(got->Arguments, c.want.Arguments) << c.file;
    EXPECT_EQ(got->WorkingDirectory, c.want.WorkingDirectory) << c.file;
    EXPECT_EQ(got->IconLocation, c.want.IconLocation) << c.file;
    EXPECT_EQ(got->Description, c.want.Description) << c.file;
  }
}

TEST_F(Shortcuts, InternetShortcutsGiveTheirURLAndIcon) {
  writeUrl(dir + "/Site.url", "https://example.com/a?b=1");
  writeUrl(dir + "/Mit Symbol – ü.url", "https://example.org/", "C:\\icons\\site.ico");
  auto plain = reader->ResolveShortcutMetadata(dir + "/Site.url");
  ASSERT_TRUE(plain.ok()) << plain.message();
  EXPECT_EQ(plain->TargetPath, "https://example.com/a?b=1");
  EXPECT_EQ(plain->Arguments, "");
  // Without an icon file the location is empty, unlike a link without an icon, which gives ",0".
  EXPECT_EQ(plain->IconLocation, "");
  auto withIcon = reader->ResolveShortcutMetadata(dir + "/Mit Symbol – ü.url");
  ASSERT_TRUE(withIcon.ok()) << withIcon.message();
  EXPECT_EQ(withIcon->TargetPath, "https://example.org/");
  EXPECT_EQ(withIcon->IconLocation, "C:\\icons\\site.ico,2");
}

// Each bad path must fail with a message that starts with the given prefix. A path of blanks
// counts as empty, and an existing file that is no shortcut fails with the same prefix as a
// missing link.
TEST_F(Shortcuts, FilesThatAreNoShortcutsFail) {
  writeText(dir + "/tool.exe", "MZ not really");
  // A .url file that exists but has no InternetShortcut section must fail as well; its empty
  // prefix below accepts whatever the message says.
  writeText(dir + "/empty.url", "[Other]\r\nx=1\r\n");
  struct Case {
    std::string path, prefix;
  } cases[] = {
      {"   ", "resolve shortcut metadata: empty path"},
      {dir + "/tool.exe", "CreateShortcut("},
      {dir + "/missing.lnk", "CreateShortcut("},
      {dir + "/empty.url", ""},
      {dir + "/missing.url", "read "},
  };
  for (const auto& c : cases) {
    auto got = reader->ResolveShortcutMetadata(c.path);
    ASSERT_FALSE(got.ok()) << c.path;
    EXPECT_EQ(got.message().rfind(c.prefix, 0), 0u) << got.message();
  }
}

// A thread already in the multithreaded apartment reads in it and stays there.
TEST_F(Shortcuts, ReadingFromAMultithreadedApartmentKeepsIt) {
  std::string path = dir + "/Mta.lnk";
  ASSERT_TRUE(writeLink(path, {"C:\\windows\\notepad.exe", "-x", "", "", 0, ""}));
  // Apartments belong to a thread, so a new one is used and the test's own thread keeps its state.
  // Joining at once keeps the captured locals alive while the thread runs.
  std::thread([&] {
    // S_OK means this call was the thread's first initialisation; a failure here leaves only the
    // lambda, not the test.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    auto got = reader->ResolveShortcutMetadata(path);
    EXPECT_TRUE(got.ok()) << got.message();
    if (got.ok()) {
      EXPECT_EQ(got->Arguments, "-x");
    }
    // Still initialised, and still multithreaded.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // S_FALSE counts as a successful initialisation too, so two calls are needed to balance the
    // two above.
    CoUninitialize();
    CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace calventa::platform
