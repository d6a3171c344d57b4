// Opening and the Recycle Bin: what is refused before the shell is asked,
// and a deletion that lands in the bin (the run's private HOME under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fakes/temp_folder.h"
#include "platform/windows/file_operations_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {
namespace {

namespace fs = std::filesystem;

class FileOps : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fs::u8path(dir), ec);
  }
  void write(const std::string& name) { std::ofstream(fs::u8path(dir + "/" + name)) << "x"; }
  bool exists(const std::string& name) { return fs::exists(fs::u8path(dir + "/" + name)); }

  std::string dir = calventa::testing::makeTempFolder("calventa-ops");
  std::shared_ptr<FileOperations> ops = NewWindowsFileOperations();
};

// Where Wine keeps the bin: the Unix trash of the HOME it runs with.
std::string wineTrashFiles() {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return {};
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = data && *data ? data : home ? std::string(home) + "/.local/share" : "";
  return base.empty() ? "" : "Z:" + base + "/Trash/files";
}

TEST_F(FileOps, RecycledNotDeleted) {
  write("Papierkorb ü.txt");
  fs::create_directory(fs::u8path(dir + "/Ordner"));
  write("Ordner/inner.txt");
  for (const char* name : {"Papierkorb ü.txt", "Ordner"}) {
    Status st = ops->MoveToTrash(dir + "/" + name);
    ASSERT_TRUE(st.ok()) << name << ": " << st.message();
    EXPECT_FALSE(exists(name)) << name;
    std::string trash = wineTrashFiles();
    if (!trash.empty()) {
      EXPECT_TRUE(fs::exists(fs::u8path(trash + "/" + name))) << trash << "/" << name;
    }
  }
}

TEST_F(FileOps, RefusedBeforeTheShellIsAsked) {
  write("a.txt");
  write("b.txt");
  struct Case {
    std::string path, message;
  } cases[] = {
      {"", "empty path"},
      {"  ", "empty path"},
      {"a.txt", "not an absolute path"},
      {std::string("C:/a\0b", 6), "NUL"},
      {dir + "/*.txt", "wildcard"},
      {dir + "/?.txt", "wildcard"},
      {dir + "/missing.txt", "missing.txt"},
  };
  for (const auto& c : cases) {
    Status st = ops->MoveToTrash(c.path);
    ASSERT_FALSE(st.ok()) << c.path;
    EXPECT_NE(st.message().find(c.message), std::string::npos) << st.message();
  }
  EXPECT_TRUE(exists("a.txt"));
  EXPECT_TRUE(exists("b.txt"));

  for (const std::string& bad : {std::string(""), std::string("relative/x.txt")}) {
    EXPECT_FALSE(ops->OpenPath(bad).ok()) << bad;
    EXPECT_FALSE(ops->ShowInFolder(bad).ok()) << bad;
  }
  EXPECT_FALSE(ops->ShowInFolder(dir + "/missing.txt").ok());
}

TEST_F(FileOps, AFileNoApplicationOpensSaysSo) {
  write("data.calventa-unknown-type");
  Status st = ops->OpenPath(dir + "/data.calventa-unknown-type");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message().rfind(kNoApplicationError, 0), 0u) << st.message();
}

}  // namespace
}  // namespace calventa::platform
