// The tests' second process (tests/tools/windows_test_helper.cpp), started
// with a named event it sets once ready, and killed when the test ends.
#pragma once

#include <windows.h>

#include <string>

namespace calventa::testing {

class HelperProcess {
 public:
  // args follow the mode; the ready event's name is appended when withEvent.
  HelperProcess(const std::string& mode, const std::string& args, bool withEvent = true) {
    std::string event = "calventa-test-ready-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(++counter());
    ready_ = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    std::string exe = windowsPath(CALVENTA_WIN_TEST_HELPER);
    std::string cmd = "\"" + exe + "\" " + mode + (args.empty() ? "" : " " + args) +
                      (withEvent ? " " + event : "");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
      CloseHandle(pi_.hThread);
  }
  ~HelperProcess() {
    Kill();
    if (ready_) CloseHandle(ready_);
  }

  // Whether it signalled within the time, and is still running.
  bool WaitReady(DWORD ms = 30000) {
    if (!pi_.hProcess) return false;
    HANDLE both[] = {ready_, pi_.hProcess};
    return WaitForMultipleObjects(2, both, FALSE, ms) == WAIT_OBJECT_0;
  }

  // Ended at once, without any of its own clean-up.
  void Kill() {
    if (!pi_.hProcess) return;
    TerminateProcess(pi_.hProcess, 9);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hProcess);
    pi_.hProcess = nullptr;
  }

  // Its exit code once it ended by itself; -1 when it is still running.
  long ExitCode(DWORD ms = 30000) {
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }

  DWORD pid() const { return pi_.dwProcessId; }

  // A build path ("/work/x") as Wine's Z: drive sees it.
  static std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  HANDLE ready_ = nullptr;
  PROCESS_INFORMATION pi_{};
};

}  // namespace calventa::testing
