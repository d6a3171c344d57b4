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
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) run.output.append(buf, n);
  CloseHandle(readEnd);
  run.finished = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  if (!run.finished) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace calventa::platform::testing
