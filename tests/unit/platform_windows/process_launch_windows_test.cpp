// Command lines that split back into exactly the arguments given, and the
// program's own path.
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/windows/process_launch_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {
namespace {

// Checks command-line quoting by a round trip: arguments are joined into one line, split again by
// the system's own parser, and must come back unchanged. The second test checks the launcher's own
// path and three starts it must refuse.
std::vector<std::string> split(const std::wstring& line) {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(win::narrow(argv[i]));
  // The array and its strings are one block, so a single LocalFree releases them after they are
  // copied.
  LocalFree(argv);
  return out;
}

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\Program Files\\Calventa\\calventa.exe", "settings"},
      {"prog", "", "a b", "tab\there"},
      {"prog", "say \"hi\"", "\"", "\\\"", "trailing\\", "two\\\\", "C:\\dir with space\\"},
      {"prog", "日本語 ü", "a\\\\b\\c"},
  };
  for (const auto& args : cases) EXPECT_EQ(split(windowsCommandLine(args)), args);
}

TEST(WindowsProcesses, OwnPathAndRefusals) {
  auto launcher = NewWindowsProcessLauncher();
  auto self = launcher->executablePath();
  ASSERT_TRUE(self.ok()) << self.message();
  EXPECT_NE(self->find("unit_platform_windows.exe"), std::string::npos) << *self;
  EXPECT_FALSE(launcher->startDetached({}, "").ok());
  // The explicit length of 3 keeps the embedded null; a plain literal would end after the first
  // letter.
  EXPECT_FALSE(launcher->startDetached({std::string("a\0b", 3)}, "").ok());
  EXPECT_FALSE(launcher->startDetached({"C:\\no\\such\\program.exe"}, "").ok());
}

}  // namespace
}  // namespace calventa::platform
