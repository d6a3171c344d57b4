// Starting the shell at log-in through the user's Run key.
#pragma once

#include <memory>
#include <string>

#include "platform/autostart.h"

namespace calventa::platform {

// keyPath is below HKEY_CURRENT_USER; tests give their own.
std::unique_ptr<Autostart> NewRunKeyAutostart(
    std::wstring keyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");

}  // namespace calventa::platform
