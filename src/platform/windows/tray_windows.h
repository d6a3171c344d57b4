// The notification-area icon on Windows: Shell_NotifyIconW (version 4) owned
// by a hidden window on the tray's own thread, put back when the taskbar is
// re-created.
#pragma once

#include <memory>

#include "platform/tray.h"

namespace calventa::platform {

inline constexpr const wchar_t* kTrayWindowClass = L"CalventaTrayMessageWindow";
inline constexpr unsigned kTrayCallbackMessage = 0x8001;  // WM_APP + 1
inline constexpr unsigned kTrayIconId = 1;

std::shared_ptr<TrayIcon> MakeWindowsTray();

}  // namespace calventa::platform
