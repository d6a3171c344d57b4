// UTF-8 <-> UTF-16 for the wide Win32 calls, and their error texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace calventa::win {

// The first call measures and the second fills, both with an explicit length, so no terminator is
// counted and embedded NULs survive. Empty input returns early because the API treats a length of
// 0 as an error. With flags 0, malformed UTF-8 becomes U+FFFD instead of failing.
inline std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

inline std::string narrow(std::wstring_view s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// The system's text for a Win32 error code, without the trailing line break.
inline std::string errorText(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // A code the system has no text for still gives something readable, such as "error 12345".
  std::string out = n && buf ? narrow(std::wstring_view(buf, n)) : "error " + std::to_string(code);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER leaves the buffer to the caller, so it is freed once the text
  // has been copied out.
  if (buf) LocalFree(buf);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' ||
                          out.back() == '.'))
    out.pop_back();
  return out;
}

// Counts malformed names and unreachable network paths as absent too, not just missing files and
// folders.
inline bool isNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH || code == ERROR_DIRECTORY;
}

// A handle closed with its owner.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.h_;
      o.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  // Win32 calls report failure as either INVALID_HANDLE_VALUE or null, depending on the call, so
  // both count as empty.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Ownership passes to the caller; the destructor will no longer close it.
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes now, so that a failing close is seen.
  bool close() {
    bool ok = !valid() || CloseHandle(h_);
    // Forgotten even when the close failed, so the destructor does not close the same value again.
    // An empty handle reports success.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// 100 ns ticks since 1601 as seconds since 1970.
inline int64_t unixNanoOf(FILETIME t) {
  int64_t ticks = (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // The constant is the distance from 1601 to 1970 in ticks; times 100 makes the result
  // nanoseconds. A time one second into 1970 is 10000000 ticks past it and gives 1000000000.
  return (ticks - 116444736000000000LL) * 100;
}

}  // namespace calventa::win
