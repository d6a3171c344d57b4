#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tray_menu.h"

using namespace calventa::platform;

TEST(TrayMenu, ItemsInOrderWithTheirEvents) {
  std::vector<std::string> labels, events;
  for (const auto& e : kTrayMenu) {
    labels.push_back(e.label ? e.label : "-");
    events.push_back(trayEventForCommand(e.command).value_or("none"));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Toggle Desktop Icons", "Open Calventa", "-", "Quit Calventa"}));
  EXPECT_EQ(events, (std::vector<std::string>{"toggle_desktop_icons", "open_main", "none", "quit"}));
}

TEST(TrayMenu, UnknownCommandsGiveNothing) {
  for (int command : {0, 1000, 1004, -1}) EXPECT_FALSE(trayEventForCommand(command).has_value()) << command;
}
