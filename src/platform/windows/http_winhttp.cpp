// The sidebar's HTTP client (sidebar/http.h) on WinHTTP: TLS, proxies and
// certificates from the system. Synchronous calls, each bounded by what is
// left of the whole request's time; a cancel closes the request handle,
// which ends the blocked call at once.
#include <windows.h>
// windows.h first
#include <winhttp.h>

#include <algorithm>
#include <chrono>

#include "common/strings.h"
#include "platform/windows/wide.h"
#include "sidebar/http.h"

namespace calventa::sidebar {

namespace {

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET v = nullptr) : h(v) {}
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

std::string transportError(DWORD err) {
  switch (err) {
    case ERROR_WINHTTP_TIMEOUT: return "operation timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "could not resolve the host name";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the secure connection failed";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "redirect failed";
    case ERROR_WINHTTP_INVALID_URL: return "malformed address";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "only http and https are supported";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "invalid response from the server";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "request cancelled";
    default: return strprintf("WinHTTP error %lu", static_cast<unsigned long>(err));
  }
}

HINTERNET session() {
  // One session for the process: its handle is safe across threads.
  static HINTERNET s = [] {
    std::wstring agent = win::wide(kUserAgent);
    HINTERNET h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!h)  // before Windows 8.1
      h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, 0);
    return h;
  }();
  return s;
}

}  // namespace

void Canceller::cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
  // Closing a request handle makes the call blocked on it return; the
  // transfer then sees cancelled() and its own handle is not closed twice.
  for (void* r : active_) WinHttpCloseHandle(static_cast<HINTERNET>(r));
  active_.clear();
}

bool Canceller::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

bool Canceller::enter(void* transfer) {
  std::lock_guard lock(mu_);
  if (cancelled_) return false;
  active_.insert(transfer);
  return true;
}

bool Canceller::leave(void* transfer) {
  std::lock_guard lock(mu_);
  return active_.erase(transfer) > 0;
}

HttpClient::HttpClient(std::chrono::milliseconds timeout, std::shared_ptr<Canceller> canceller)
    : timeout_(timeout), canceller_(canceller ? std::move(canceller) : std::make_shared<Canceller>()) {}

Result<std::string> HttpClient::get(const std::string& url, size_t maxBytes,
                                    const std::string& accept) const {
  const std::string quoted = quote(url);
  auto fail = [&](const std::string& why) -> Result<std::string> {
    return errorf("get %s: %s", quoted.c_str(), why.c_str());
  };
  std::wstring wurl = win::wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts)) return fail(transportError(GetLastError()));
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return fail("only http and https are supported");
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  if (!session()) return Error("get: cannot initialise the HTTP client");
  InternetHandle connection(WinHttpConnect(session(), host.c_str(), parts.nPort, 0));
  if (!connection.h) return fail(transportError(GetLastError()));
  HINTERNET request = WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!request) return fail(transportError(GetLastError()));
  if (!canceller_->enter(request)) {
    WinHttpCloseHandle(request);
    return fail("request cancelled");
  }
  // From here the canceller may close request; it is closed here only when
  // still registered.
  struct Leave {
    Canceller& c;
    HINTERNET r;
    ~Leave() {
      if (c.leave(r)) WinHttpCloseHandle(r);
    }
  } leave{*canceller_, request};

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  auto left = [&]() -> int {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                    std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(ms.count(), 1, 0x7fffffff));
  };
  auto bound = [&] {
    int ms = left();
    WinHttpSetTimeouts(request, ms, ms, ms, ms);
  };
  auto why = [&](DWORD err) -> Result<std::string> {
    if (canceller_->cancelled()) return fail("request cancelled");
    if (std::chrono::steady_clock::now() >= deadline || err == ERROR_WINHTTP_TIMEOUT)
      return fail(strprintf("operation timed out after %lld ms", static_cast<long long>(timeout_.count())));
    return fail(transportError(err));
  };

  DWORD redirects = static_cast<DWORD>(kMaxRedirects);
  WinHttpSetOption(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  // Compressed bodies are asked for only where the system decodes them, so
  // the cap always counts decoded bytes.
  DWORD decompress = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decompress, sizeof decompress);
  std::wstring headers = win::wide("Accept: " + accept);
  bound();
  if (!WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return why(GetLastError());
  bound();
  if (!WinHttpReceiveResponse(request, nullptr)) return why(GetLastError());

  DWORD code = 0, size = sizeof code;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return why(GetLastError());
  if (code >= 300 && code <= 399) {
    // Redirects are followed by the system; one left is to another scheme
    // or past the limit.
    DWORD n = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &n,
                        WINHTTP_NO_HEADER_INDEX);
    if (n > 0) return fail("redirect refused (only http and https, at most " +
                           std::to_string(kMaxRedirects) + ")");
  }
  if (code < 200 || code > 299) return errorf("unexpected status %s", statusLine(code).c_str());

  std::string body;
  char buf[16384];
  while (body.size() < maxBytes) {
    DWORD got = 0;
    bound();
    DWORD want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - body.size()));
    if (!WinHttpReadData(request, buf, want, &got)) return why(GetLastError());
    if (got == 0) break;
    body.append(buf, got);
    if (std::chrono::steady_clock::now() >= deadline) return why(ERROR_WINHTTP_TIMEOUT);
  }
  if (canceller_->cancelled()) return fail("request cancelled");
  return body;
}

std::optional<UrlParts> splitURL(const std::string& url) {
  std::wstring w = win::wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(w.c_str(), 0, 0, &parts)) return std::nullopt;
  UrlParts out;
  out.host = win::narrow(std::wstring_view(parts.lpszHostName, parts.dwHostNameLength));
  std::string raw = win::narrow(std::wstring_view(parts.lpszUrlPath, parts.dwUrlPathLength));
  // Percent-decoded, as the skip rules compare plain paths.
  for (size_t i = 0; i < raw.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (raw[i] == '%' && i + 2 < raw.size() + 0 && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
      out.path += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
      i += 2;
    } else {
      out.path += raw[i];
    }
  }
  return out;
}

}  // namespace calventa::sidebar
