// Which real-looking application entries a scan lists: settings tools and
// viewers stay, uninstallers, help pages and entries that cannot start go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "desktop/service.h"
#include "platform/linux/inventory_linux.h"
#include "fakes/inventory_support.h"

namespace calventa::desktop {
namespace {

using namespace testing;

struct Entry {
  const char* file;
  const char* body;
};

// Each entry as its package would ship it, trimmed to the keys that matter.
const Entry kEntries[] = {
    {"settings.desktop",
     "Name=Settings\nIcon=preferences-system\nExec=calventa-test-tool\n"
     "Categories=GNOME;GTK;Settings;DesktopSettings;X-GNOME-Settings-Panel;\n"},
    {"foo.desktop", "Name=Foo\nComment=Change the preferences of Foo\nExec=foo --preferences\n"
                    "Icon=preferences-desktop-foo\nCategories=Settings;\n"},
    {"keyboard.desktop", "Name=Keyboard Preferences\nComment=Set your keyboard preferences\n"
                         "Exec=calventa-test-tool --keyboard\nIcon=preferences-desktop-keyboard\n"},
    {"viewer.desktop", "Name=Document Viewer\nName[zh_CN]=文档查看器\n"
                       "GenericName=Document Viewer\nGenericName[zh_CN]=文档查看器\n"
                       "Comment[zh_CN]=查看多种文档\nExec=calventa-test-tool %U\n"
                       "Categories=GNOME;GTK;Office;Viewer;Graphics;\n"},
    {"papers.desktop", "Name=Papers\nGenericName=Reference Manager\nExec=calventa-test-tool\n"},
    {"python3.12-doc.desktop", "Name=Python 3.12 Manuals\nComment=Python documentation\n"
                               "Exec=calventa-test-tool /usr/share/doc/python3.12/html/index\n"},
    {"uninstall-foo.desktop", "Name=Uninstall Foo\nExec=foo --uninstall\n"},
    {"help.desktop", "Name=Handbook\nGenericName=Help Browser\nExec=calventa-test-tool %U\n"
                     "Categories=GNOME;GTK;Core;Documentation;\n"},
    {"help-pages.desktop", "Name=Foo Pages\nName[zh_CN]=帮助文档\nExec=calventa-test-tool\n"},
    {"user-manual.desktop", "Name=Foo Book\nName[zh_CN]=用户手册\nExec=calventa-test-tool\n"},
    {"stale.desktop", "Name=Stale Tool\nExec=calventa-test-missing-program %f\n"},
    {"gone.desktop", "Name=Gone Tool\nExec=/opt/calventa-test-gone/bin/gone --run\n"},
};

class AppEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apps = tmp / "applications";
    for (const auto& e : kEntries)
      writeFile(apps + "/" + e.file, std::string("[Desktop Entry]\nType=Application\n") + e.body);
    // The programs the entries run, on a private PATH.
    std::string bin = tmp / "bin";
    for (const char* program : {"foo", "calventa-test-tool"}) {
      writeFile(bin + "/" + program, "#!/bin/sh\n");
      ::chmod((bin + "/" + program).c_str(), 0755);
    }
    path = std::make_unique<EnvGuard>("PATH", (bin + ":/usr/bin:/bin").c_str());
    auto session = std::make_shared<MapEnvironment>();
    session->set("XDG_CURRENT_DESKTOP", "GNOME");
    platform.shortcuts = platform::NewLinuxShortcutReader(session);
    platform.clock = std::make_shared<FakeClock>();
  }

  std::vector<std::string> listedNames() {
    Folders f;
    f.home = tmp / "home";
    f.userApplicationMenuDir = apps;
    auto scanned = NewService(platform, f)->scanItems();
    EXPECT_TRUE(scanned.ok()) << scanned.message();
    std::vector<std::string> names;
    if (!scanned.ok()) return names;
    for (const auto& i : scanned->items) names.push_back(i.Name);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir tmp;
  std::string apps;
  std::unique_ptr<EnvGuard> path;
  desktop::InventoryServices platform;
};

TEST_F(AppEntriesTest, ApplicationsStayHelpPagesUninstallersAndDeadEntriesGo) {
  EnvGuard language("LANGUAGE", "en");
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Document Viewer", "Foo", "Foo Book",
                                                     "Foo Pages", "Keyboard Preferences",
                                                     "Papers", "Settings"}));
}

TEST_F(AppEntriesTest, ChineseNamesWithAKeywordAsModifierStay) {
  EnvGuard language("LANGUAGE", "zh_CN");
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Foo", "Keyboard Preferences", "Papers",
                                                     "Settings", "文档查看器"}));
}

}  // namespace
}  // namespace calventa::desktop
