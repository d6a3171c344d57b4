// The tray menu, top to bottom, and what each item reports.
#pragma once

#include <optional>
#include <string>

namespace calventa::platform {

struct TrayMenuEntry {
  int command;        // 0: a separator
  const char* label;
};

inline constexpr TrayMenuEntry kTrayMenu[] = {
    {1002, "Toggle Desktop Icons"},
    {1001, "Open Calventa"},
    {0, nullptr},
    {1003, "Quit Calventa"},
};

// The event type of a menu command; nothing for anything else.
inline std::optional<std::string> trayEventForCommand(int command) {
  switch (command) {
    case 1001: return "open_main";
    case 1002: return "toggle_desktop_icons";
    case 1003: return "quit";
    default: return std::nullopt;
  }
}

}  // namespace calventa::platform
