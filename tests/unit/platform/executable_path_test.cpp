#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/linux/process_launch_linux.h"

using namespace calventa;
using namespace calventa::platform;

namespace {

struct LinkCase {
  const char* name;
  std::string link;
  std::set<std::string> onDisk;  // executable files that exist
  std::string want;              // empty: an error is expected
  std::string errorPart;
};

TEST(ExecutablePathFromLink, Table) {
  const LinkCase cases[] = {
      {"installed program", "/usr/bin/calventa", {"/usr/bin/calventa"}, "/usr/bin/calventa", ""},
      {"build folder with a space", "/home/u/my build/calventa", {"/home/u/my build/calventa"},
       "/home/u/my build/calventa", ""},
      {"upgraded while running: the new file at the same place",
       "/usr/bin/calventa (deleted)", {"/usr/bin/calventa"}, "/usr/bin/calventa", ""},
      {"removed while running", "/usr/bin/calventa (deleted)", {}, "",
       "the running program was removed from /usr/bin/calventa"},
      {"a program whose own name ends in the marker", "/opt/x (deleted)", {"/opt/x (deleted)", "/opt/x"},
       "/opt/x (deleted)", ""},
      {"only the marker at the end counts", "/opt/a (deleted)/calventa", {}, "/opt/a (deleted)/calventa", ""},
      {"relative", "calventa", {}, "", "no absolute path"},
      {"empty", "", {}, "", "no absolute path"},
  };
  for (const auto& c : cases) {
    auto got = ExecutablePathFromLink(c.link, [&](const std::string& p) { return c.onDisk.count(p) > 0; });
    if (c.want.empty()) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_NE(got.error().message().find(c.errorPart), std::string::npos) << c.name << ": " << got.error().message();
    } else {
      ASSERT_TRUE(got) << c.name << ": " << got.error().message();
      EXPECT_EQ(*got, c.want) << c.name;
    }
  }
}

TEST(ExecutablePath, NamesThisProgramOnDisk) {
  auto got = ExecutablePath();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(::access(got->c_str(), X_OK), 0);
}

}  // namespace
