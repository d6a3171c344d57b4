// Settings files only POSIX can make: a FIFO that would block a reader, a
// link to an endless device.
#include <sys/stat.h>

#include <filesystem>

#include "odd_settings.h"

namespace calventa::app {
namespace {

namespace fs = std::filesystem;
using testing::expectDefaultsAndFileKept;
using testing::OddSettings;

TEST(OddSettingsFile, FifosAndDeviceLinksGiveDefaultsAndStayAsTheyWere) {
  const OddSettings cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) expectDefaultsAndFileKept(c);
}

}  // namespace
}  // namespace calventa::app
