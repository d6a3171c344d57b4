// The XDG autostart entry written and read for real, through the
// controller's autostart switch.
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/autostart_control.h"
#include "fakes/fakes.h"
#include "fakes/private_home.h"
#include "platform/linux/autostart_linux.h"

namespace calventa {
namespace {

class XdgAutostart : public ::testing::Test {
 protected:
  // The backend is handed the private home's environment.
  calventa::testing::PrivateHome home;
  std::shared_ptr<platform::Autostart> autostart = platform::NewXdgAutostart(home.environment());
  std::shared_ptr<fakes::FakeClock> clock = std::make_shared<fakes::FakeClock>();

  std::string entryPath() const { return home.path() + "/config/autostart/Calventa.desktop"; }
  void writeEntry(const std::string& content) {
    std::filesystem::create_directories(home.path() + "/config/autostart");
    std::ofstream(entryPath(), std::ios::trunc) << content;
  }
  bool enabled() {
    auto r = autostart->IsAutoStartEnabled("Calventa");
    EXPECT_TRUE(r.ok()) << r.message();
    return r.ok() && *r;
  }
  // Exec as a desktop launcher reads it: key-file unescaping, then the
  // Exec quoting rules, then "%%" as "%".
  std::vector<std::string> execArgv() {
    GKeyFile* kf = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(kf, entryPath().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(kf);
    std::vector<std::string> out;
    gchar** argv = nullptr;
    if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
      for (gchar** a = argv; *a; ++a) {
        std::string arg = *a;
        for (size_t p = arg.find("%%"); p != std::string::npos; p = arg.find("%%", p + 1))
          arg.replace(p, 2, "%");
        out.push_back(arg);
      }
      g_strfreev(argv);
    }
    g_free(exec);
    return out;
  }
};

TEST_F(XdgAutostart, ReadsPresenceByTheEntryRules) {
  EXPECT_FALSE(enabled()) << "no entry";
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nType=Application\nName=Calventa\nExec=/usr/bin/calventa\n", true},
      {"[Desktop Entry]\nType=Application\nExec=   \n", false},
      {"[Desktop Entry]\nType=Application\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/calventa\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/calventa\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=/usr/bin/calventa\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/calventa\nX-GNOME-Autostart-enabled=true\n", true},
      {"not a key file at all\n", false},
      {"[Other]\nExec=/usr/bin/calventa\n", false},
  };
  for (auto [content, want] : cases) {
    SCOPED_TRACE(content);
    writeEntry(content);
    EXPECT_EQ(enabled(), want);
  }
}

TEST_F(XdgAutostart, BlankExecReadsAsDisabledAndToggleWritesAQuotedPath) {
  // Paths that an unquoted Exec would split, expand or read as field codes.
  for (std::string name : {"My Apps/$HOME `id` \"q\" back\\slash;|&", "100% %f done"}) {
    SCOPED_TRACE(name);
    writeEntry("[Desktop Entry]\nType=Application\nExec=  \n");
    std::string dir = home.path() + "/" + name;
    std::string exe = dir + "/calventa";
    std::filesystem::create_directories(dir);
    std::ofstream(exe) << "#!/bin/sh\n";
    ::chmod(exe.c_str(), 0755);
    app::AutoStartControl control(autostart, clock, std::make_shared<fakes::FakeProcesses>(exe));
    EXPECT_FALSE(control.enabled());
    Status on = control.toggle();
    ASSERT_TRUE(on.ok()) << on.message();
    EXPECT_TRUE(control.enabled());
    EXPECT_TRUE(enabled());
    EXPECT_EQ(execArgv(), std::vector<std::string>{exe});

    // GLib's own desktop-entry reader accepts the entry only when the program
    // its Exec names exists, and no prefix of this path does. (It looks the
    // program up before expanding "%%", so only without a percent sign.)
    if (name.find('%') == std::string::npos) {
      GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entryPath().c_str());
      EXPECT_NE(info, nullptr);
      if (info) g_object_unref(info);
    }

    Status off = control.toggle();
    ASSERT_TRUE(off.ok()) << off.message();
    EXPECT_FALSE(control.enabled());
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_FALSE(enabled());
  }
}

TEST_F(XdgAutostart, DisablingWithoutAnEntryIsNoError) {
  EXPECT_TRUE(autostart->SetAutoStartEnabled("Calventa", "/x", false).ok());
  EXPECT_TRUE(autostart->SetAutoStartEnabled("Calventa", "/usr/bin/calventa", true).ok());
  struct stat st;
  ASSERT_EQ(::stat(entryPath().c_str(), &st), 0);
  EXPECT_TRUE(enabled());
}

TEST_F(XdgAutostart, ExecutablePathFailureIsWrapped) {
  auto fake = std::make_shared<fakes::FakeAutostart>();
  app::AutoStartControl control(
      fake, clock, std::make_shared<fakes::FakeProcesses>(Error("readlink /proc/self/exe: gone")));
  Status r = control.toggle();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "resolve executable path: readlink /proc/self/exe: gone");
  EXPECT_FALSE(fake->enabled);
}

}  // namespace
}  // namespace calventa
