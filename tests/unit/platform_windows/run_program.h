// Runs one of the build's programs from a test: its exit code and output.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/windows/process_launch_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform::testing {

// A build path as Windows names it: under Wine the build's "/..." paths are
// on drive Z.
inline std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

struct ProgramRun {
  DWORD exitCode = 0xffffffff;
  std::string output;  // stdout and stderr together
  bool finished = false;
};

inline ProgramRun runProgram(const std::vector<std::string>& argv,
                             std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  ProgramRun run;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring program = win::wide(argv[0]);
  std::wstring cmd = windowsCommandLine(argv);
  BOOL started = CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    run.output = "CreateProcess failed: " + win::errorText(GetLastError());
    return run;
  }
  // Read while the program runs, and what is left once it ended: a process it
  // started (Wine's desktop, shown by its first window) may keep the pipe's
  // write end open for good, so the end of the pipe never comes.
  auto drain = [&] {
    char buf[4096];
    DWORD avail = 0, n = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
           ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0)
      run.output.append(buf, n);
  };
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    drain();
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
      run.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  drain();
  CloseHandle(readEnd);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  if (!run.finished) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace calventa::platform::testing
