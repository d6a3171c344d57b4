#include "comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace sidebar_test {

namespace {

#ifdef _WIN32
// Windows names its locales and has German in every installation.
constexpr const char* kCommaLocale = "German_Germany.1252";
bool buildLocale() { return true; }
#else
constexpr const char* kCommaLocale = "de_DE.UTF-8";
// Builds de_DE.UTF-8 once per process into a private folder.
bool buildLocale() {
  static int state = -1;
  if (state >= 0) return state == 1;
  state = 0;
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {  // installed already
    std::setlocale(LC_ALL, "C");
    state = 1;
    return true;
  }
  std::string dir = std::filesystem::temp_directory_path() / "calventa-sidebar-locale-XXXXXX";
  if (!::mkdtemp(dir.data())) return false;
  std::string cmd = "localedef -c -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  std::system(cmd.c_str());
  ::setenv("LOCPATH", dir.c_str(), 1);
  state = 1;
  return true;
}
#endif

}  // namespace

CommaLocale::CommaLocale() {
  if (!buildLocale()) return;
  if (!std::setlocale(LC_ALL, kCommaLocale)) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  if (std::strcmp(buf, "1,5") != 0) {
    std::setlocale(LC_ALL, "C");
    return;
  }
  active_ = true;
}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace sidebar_test
