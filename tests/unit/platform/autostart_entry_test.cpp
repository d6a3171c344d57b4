// The XDG autostart entry as session managers read it: the program is named
// by Exec and TryExec, and an entry whose program was uninstalled is skipped.
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fakes/private_home.h"
#include "platform/linux/autostart_linux.h"

using namespace calventa;

namespace {

class AutostartEntry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string entry() const { return dir_ + "/config/autostart/Calventa.desktop"; }
  std::string key(const char* name) {
    GKeyFile* kf = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(kf, entry().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* v = g_key_file_get_string(kf, G_KEY_FILE_DESKTOP_GROUP, name, nullptr);
    std::string out = v ? v : "";
    g_free(v);
    g_key_file_free(kf);
    return out;
  }
  bool sessionStartsIt() {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry().c_str());
    if (info) g_object_unref(info);
    return info != nullptr;
  }
  // The backend is handed the private home's environment.
  calventa::testing::PrivateHome home_;
  const std::string dir_ = home_.path();
};

TEST_F(AutostartEntry, TryExecNamesTheProgramSoAnUninstalledOneIsSkipped) {
  for (std::string folder : {"usr/bin", "my build/with \"quotes\" and $dollar"}) {
    SCOPED_TRACE(folder);
    std::string exe = dir_ + "/" + folder + "/calventa";
    std::filesystem::create_directories(dir_ + "/" + folder);
    std::ofstream(exe) << "#!/bin/sh\n";
    ::chmod(exe.c_str(), 0755);
    auto autostart = platform::NewXdgAutostart(home_.environment());
    ASSERT_TRUE(autostart->SetAutoStartEnabled("Calventa", exe, true).ok());
    EXPECT_EQ(key(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC), exe);
    EXPECT_TRUE(sessionStartsIt());

    std::filesystem::remove(exe);
    EXPECT_FALSE(sessionStartsIt()) << "the entry of an uninstalled program still reads as startable";
    auto still = autostart->IsAutoStartEnabled("Calventa");
    ASSERT_TRUE(still.ok());
    EXPECT_TRUE(*still) << "the switch reflects the user's choice, not the program's presence";
  }
}

}  // namespace
