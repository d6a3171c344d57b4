#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/desktop_icons_backends.h"
#include "platform/linux/desktop_icons_linux.h"
#include "platform/linux/owner_marker_linux.h"

using namespace calventa;
using namespace calventa::platform;

namespace {

class FileMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/calventa-marker-XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/state/Calventa/desktop-icons.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, path_;
};

TEST_F(FileMarkerTest, SaveLoadRemove) {
  auto marker = NewFileMarker(path_);
  auto none = marker->Load();
  ASSERT_TRUE(none.ok()) << none.message();
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(marker->Save("{\"a\":1}").ok());
  ASSERT_TRUE(marker->Save("{\"a\":2}").ok());
  auto loaded = marker->Load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(**loaded, "{\"a\":2}");
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/state/Calventa"),
                          std::filesystem::directory_iterator()),
            1);
  ASSERT_TRUE(marker->Remove().ok());
  ASSERT_TRUE(marker->Remove().ok());
  EXPECT_FALSE(marker->Load()->has_value());
}

TEST_F(FileMarkerTest, ASymlinkIsNotFollowed) {
  std::filesystem::create_directories(dir_ + "/state/Calventa");
  std::ofstream(dir_ + "/secret") << "x";
  std::filesystem::create_symlink(dir_ + "/secret", path_);
  EXPECT_FALSE(NewFileMarker(path_)->Load().ok());
}

TEST_F(FileMarkerTest, LivenessKnowsThisProcessAndNotAnEndedOne) {
  auto marker = NewFileMarker(path_);
  ProcessOwner self = marker->Self();
  EXPECT_EQ(self.pid, getpid());
  EXPECT_FALSE(self.instance.empty());
  EXPECT_TRUE(marker->Alive(self));
  // The same pid started at another time is someone else.
  EXPECT_FALSE(marker->Alive(ProcessOwner{self.pid, self.instance + "0"}));
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(marker->Alive(ProcessOwner{child, ""}));
}

TEST(DesktopIconsBackend, ChosenFromTheDesktopNames) {
  struct Case {
    const char* desktops;
    const char* backend;
  } cases[] = {{"XFCE", "xfce"},          {"ubuntu:GNOME", "gnome"}, {"GNOME-Flashback:GNOME", "gnome"},
               {"MATE", "mate"},          {"X-Cinnamon", "cinnamon"}, {"LXDE", "lxde"},
               {"LXQt", "lxqt"},          {"KDE", ""},               {"", ""},
               {"Unknown:XFCE", "xfce"}};
  for (const auto& c : cases) EXPECT_EQ(DesktopIconsBackendFor(c.desktops), c.backend) << c.desktops;
}

TEST(DesktopIconsBackend, PcmanfmProfileFromItsCommandLine) {
  struct Case {
    std::vector<std::string> argv;
    const char* profile;
  } cases[] = {
      {{"pcmanfm", "--desktop", "--profile", "LXDE"}, "LXDE"},
      {{"/usr/bin/pcmanfm", "--profile=lubuntu", "--desktop"}, "lubuntu"},
      {{"pcmanfm", "-p", "LXDE-pi"}, "LXDE-pi"},
      {{"pcmanfm", "-pLXDE"}, "LXDE"},
      {{"pcmanfm", "--desktop"}, ""},
      {{"pcmanfm", "--profile"}, ""},
      {{"pcmanfm", "--profile", "../../etc"}, ""},
      {{"pcmanfm", "--profile=--daemon-mode"}, ""},
      {{"pcmanfm", "--profile", "a b"}, ""},
      {{"pcmanfm", "--profile", std::string(65, 'x')}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PcmanfmProfileOf(c.argv), c.profile) << c.argv.back();
}

// A saved setting names the profile pcmanfm is started with again: only a
// plain name passes.
TEST(DesktopIconsBackend, PcmanfmSettingWithAnOddProfileIsRefused) {
  for (const char* profile : {"../x", "-d", "a;b", ""}) {
    nlohmann::json j{{"backend", "pcmanfm"}, {"program", "pcmanfm"}, {"desktop", true}, {"profile", profile}};
    Status st = RestoreDesktopIconSetting(j);
    EXPECT_EQ(st.message(), "pcmanfm: malformed setting") << profile;
  }
}

// KDE Plasma and unnamed desktops have no switch we know: every operation
// says so instead of pretending.
TEST(DesktopIconsBackend, DesktopsWithoutASwitchSaySo) {
  std::string saved = getenv("XDG_CURRENT_DESKTOP") ? getenv("XDG_CURRENT_DESKTOP") : "";
  std::string session = getenv("DESKTOP_SESSION") ? getenv("DESKTOP_SESSION") : "";
  unsetenv("DESKTOP_SESSION");
  for (const char* desktop : {"KDE", "", "sway"}) {
    setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    auto icons = NewLinuxDesktopIcons();
    auto visible = icons->Visible();
    ASSERT_FALSE(visible) << desktop;
    EXPECT_EQ(visible.message(), "not supported on this desktop") << desktop;
    EXPECT_EQ(icons->SetVisible(false).message(), "not supported on this desktop") << desktop;
    EXPECT_EQ(icons->CurrentSetting().message(), "not supported on this desktop") << desktop;
  }
  setenv("XDG_CURRENT_DESKTOP", saved.c_str(), 1);
  if (!session.empty()) setenv("DESKTOP_SESSION", session.c_str(), 1);
}

}  // namespace
