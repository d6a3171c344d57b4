#include "platform/windows/autostart_run_key.h"

#include <windows.h>

#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

class RunKeyAutostart final : public Autostart {
 public:
  explicit RunKeyAutostart(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

  Result<bool> IsAutoStartEnabled(const std::string& name) override {
    DWORD size = 0;
    LSTATUS rc = RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), win::wide(name).c_str(),
                              RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
      return errorf("read autostart entry: %s", win::errorText(static_cast<DWORD>(rc)).c_str());
    return true;
  }

  Status SetAutoStartEnabled(const std::string& name, const std::string& executable,
                             bool enabled) override {
    std::wstring value = win::wide(name);
    if (!enabled) {
      LSTATUS rc = RegDeleteKeyValueW(HKEY_CURRENT_USER, keyPath_.c_str(), value.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return errorf("delete autostart entry: %s", win::errorText(static_cast<DWORD>(rc)).c_str());
      return Status::Ok();
    }
    if (executable.empty() || executable.find('"') != std::string::npos)
      return errorf("autostart entry: unusable program path %s", quote(executable).c_str());
    // Quoted: an unquoted path with spaces would let "C:\Program.exe" run instead.
    std::wstring command = L"\"" + win::wide(executable) + L"\"";
    LSTATUS rc = RegSetKeyValueW(HKEY_CURRENT_USER, keyPath_.c_str(), value.c_str(), REG_SZ, command.c_str(),
                                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
      return errorf("write autostart entry: %s", win::errorText(static_cast<DWORD>(rc)).c_str());
    return Status::Ok();
  }

 private:
  std::wstring keyPath_;
};

}  // namespace

std::unique_ptr<Autostart> NewRunKeyAutostart(std::wstring keyPath) {
  return std::make_unique<RunKeyAutostart>(std::move(keyPath));
}

}  // namespace calventa::platform
