#include <windows.h>

#include "common/thread_name.h"
#include "platform/windows/wide.h"

namespace calventa {

void nameThisThread(const char* name) {
  if (!name) return;
  // SetThreadDescription is missing before Windows 10 1607: looked up, not linked.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set) set(GetCurrentThread(), win::wide(name).c_str());
}

}  // namespace calventa
