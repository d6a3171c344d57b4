// calventactl inventory over a Wine desktop holding files, a folder, a .lnk
// the shell wrote and a .url: each listed, each with a PNG icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/windows/known_folders.h"
#include "run_program.h"
#include "shell_files.h"

namespace calventa::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Puts a text file, a folder, a link and a .url into the user's real desktop folder, runs the
// inventory command as a separate process, and looks up each entry by path in the JSON it prints.
// A hidden file goes in as well and must not be listed. The entries are removed right after the
// run and before its result is checked, so a failed check on the output does not leave them on the
// desktop.
TEST(WindowsInventory, CalventactlListsTheDesktopWithIcons) {
  const std::string desk = windowsInventoryFolders().userDesktop;
  ASSERT_FALSE(desk.empty());
  fs::create_directories(fs::u8path(desk));
  const std::vector<std::string> names = {"Bericht ü.txt", "Projekte", "Editor.lnk", "Calventa Web.url",
                                          "日本語.txt"};
  writeText(desk + "/Bericht ü.txt", "report");
  fs::create_directory(fs::u8path(desk + "/Projekte"));
  ASSERT_TRUE(writeLink(desk + "/Editor.lnk",
                        {"C:\\windows\\notepad.exe", "\"C:\\a b.txt\"", "C:\\windows", "", 0, "Notes"}));
  writeUrl(desk + "/Calventa Web.url", "https://example.com/");
  writeText(desk + "/日本語.txt", "x");
  writeText(desk + "/verborgen.txt", "x");
  SetFileAttributesW(win::wide(desk + "/verborgen.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);

  auto run = runProgram({windowsPath(CALVENTACTL_EXE), "inventory"});
  for (const auto& n : names) fs::remove_all(fs::u8path(desk + "/" + n));
  SetFileAttributesW(win::wide(desk + "/verborgen.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove(fs::u8path(desk + "/verborgen.txt"));

  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  // With exceptions switched off, output that is not JSON gives a discarded value, and the test
  // fails showing that output instead of throwing.
  auto json = nlohmann::json::parse(run.output, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << run.output;
  std::map<std::string, nlohmann::json> items;
  for (const auto& item : json["items"]) items[item.value("path", "")] = item;
  for (const auto& n : names) {
    const std::string path = desk + "/" + n;
    ASSERT_TRUE(items.count(path)) << path << " missing from\n" << run.output.substr(0, 4000);
    const std::string icon = items[path].value("iconDataURI", "");
    // A match at position 0 means the value starts with this prefix; an item without an icon gives
    // an empty string and fails.
    EXPECT_EQ(icon.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << n << ": " << icon.substr(0, 60);
  }
  EXPECT_FALSE(items.count(desk + "/verborgen.txt"));
}

}  // namespace
}  // namespace calventa::platform
