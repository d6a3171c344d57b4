/*
 * Finds the running program's path and starts other programs without waiting for them. Arguments
 * arrive as a UTF-8 list, but Windows passes one string, so they are quoted in such a way that the
 * usual C runtime parsing gives the same list back.
 */
#include "platform/windows/process_launch_windows.h"

#include <windows.h>

#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

// Backslashes are special only before a quote. So a"b becomes "a\"b", while a\b c keeps its single
// backslash inside the quotes. An empty argument becomes "", or it would vanish from the list.
void appendQuoted(std::wstring& out, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    out += arg;
    return;
  }
  out += L'"';
  for (size_t i = 0;; ++i) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == arg.size()) {
      // Doubled, so the closing quote stays a quote.
      out.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(slashes * 2 + 1, L'\\');
      out += L'"';
    } else {
      out.append(slashes, L'\\');
      out += arg[i];
    }
  }
  out += L'"';
}

class WindowsProcessLauncher final : public ProcessLauncher {
 public:
  Result<std::string> executablePath() override {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return errorf("GetModuleFileNameW failed: %s", win::errorText(GetLastError()).c_str());
      // A result as long as the buffer means the path was cut. The buffer then doubles from 260 up
      // to 33280 characters before this gives up.
      if (n < buf.size()) {
        buf.resize(n);
        return win::narrow(buf);
      }
      if (buf.size() >= 32768) return Error("GetModuleFileNameW failed: path too long");
      buf.resize(buf.size() * 2);
    }
  }

  Status startDetached(const std::vector<std::string>& argv, const std::string& dir) override {
    if (argv.empty()) return Error("start: no program");
    // The wide strings are passed on by pointer and would end at the first NUL, silently dropping
    // the rest.
    for (const auto& a : argv)
      if (a.find('\0') != std::string::npos) return Error("start: argument holds a NUL character");
    std::wstring program = win::wide(argv[0]);
    // Must be a writable string of its own, since CreateProcessW may modify the command line.
    std::wstring cmd = windowsCommandLine(argv);
    std::wstring wdir = win::wide(dir);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The program is named on its own: never looked up along the search path
    // or guessed from the command line's first word.
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, nullptr,
                        wdir.empty() ? nullptr : wdir.c_str(), &si, &pi))
      return errorf("start %s: %s", argv[0].c_str(), win::errorText(GetLastError()).c_str());
    // Nothing to reap on Windows: closing the handles lets the process go.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return Status::Ok();
  }
};

}  // namespace

std::wstring windowsCommandLine(const std::vector<std::string>& args) {
  std::wstring out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += L' ';
    appendQuoted(out, win::wide(args[i]));
  }
  return out;
}

std::shared_ptr<ProcessLauncher> NewWindowsProcessLauncher() {
  return std::make_shared<WindowsProcessLauncher>();
}

}  // namespace calventa::platform
