#include "platform/windows/program_icon.h"

namespace calventa::platform {

HICON LoadProgramIcon(int size) {
  HMODULE module = GetModuleHandleW(nullptr);
  LPWSTR first = nullptr;
  EnumResourceNamesW(
      module, RT_GROUP_ICON,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
        // A numeric id is the name itself; a text name would need copying.
        if (!IS_INTRESOURCE(name)) return TRUE;
        *reinterpret_cast<LPWSTR*>(out) = name;
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&first));
  if (!first) return nullptr;
  return static_cast<HICON>(
      LoadImageW(module, first, IMAGE_ICON, size, size, LR_SHARED | (size == 0 ? LR_DEFAULTSIZE : 0)));
}

}  // namespace calventa::platform
