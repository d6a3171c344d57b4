// The sidebar's HTTP client (sidebar/http.h) on WinHTTP: TLS, proxies and
// certificates from the system. Asynchronous WinHTTP, so that the waiting
// thread can give up at the deadline or on a cancel at once: it then
// closes the request, which drops the connection, and waits for WinHTTP to
// let go of the transfer's state.
#include <windows.h>
// windows.h first
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "common/strings.h"
#include "platform/windows/http_urls.h"
#include "platform/windows/wide.h"
#include "sidebar/http.h"

namespace calventa::sidebar {

namespace {

// Sole owner of a WinHTTP handle. Copying is off because two owners would close the same handle
// twice. The request handle in get is not held this way, since closing it must also wait for the
// last callback.
struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET v = nullptr) : h(v) {}
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// Codes without a text of their own keep their number, so 12345 reads "WinHTTP error 12345".
// Callers pass GetLastError() straight after the failing call, before another call can overwrite
// it.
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

// The static is initialised once even when threads race here, and a null result is kept as well:
// after a failed open, later calls get null again without a retry. The async flag makes request
// calls return early and report through onStatus.
HINTERNET session() {
  // One session for the process: its handle is safe across threads.
  static HINTERNET s = [] {
    std::wstring agent = win::wide(kUserAgent);
    HINTERNET h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (!h)  // before Windows 8.1
      h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    return h;
  }();
  return s;
}

// What the status callback reports to the waiting thread.
struct Transfer {
  // Auto-reset: the wait that sees a step finish also clears the signal, so the next step starts
  // unsignalled.
  HANDLE step = CreateEventW(nullptr, FALSE, FALSE, nullptr);    // a step finished
  // Manual-reset: the closing notice may come before anyone waits for it, and must still be seen
  // then.
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // WinHTTP let go
  // Written on WinHTTP's threads and read by the waiting one. The error is not cleared between
  // steps, so a Transfer serves a single request and each hop makes its own.
  std::atomic<DWORD> error{0};
  std::atomic<DWORD> bytes{0};
  ~Transfer() {
    CloseHandle(step);
    CloseHandle(closed);
  }
};

// Runs on WinHTTP's threads, with the Transfer's address as context. It only stores results and
// sets events; results go in before the event, so the woken thread finds them there.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* t = reinterpret_cast<Transfer*>(context);
  if (!t) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      SetEvent(t->step);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      // For a finished read, length is the number of bytes put into the caller's buffer; 0 means
      // the body has ended.
      t->bytes = length;
      SetEvent(t->step);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      t->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      SetEvent(t->step);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last notice a handle gives. After it no callback touches the Transfer, which may then
      // be freed.
      SetEvent(t->closed);
      break;
    default:
      break;
  }
}

// Asks twice, first for the size and then for the text; a missing header gives an empty string.
// Sizes are in bytes, and only the first counts the terminator: "identity" needs 18 bytes, so 9
// characters are reserved, then 16 are reported and the string shrinks to 8.
std::wstring header(HINTERNET request, DWORD which) {
  DWORD n = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &n, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || n == 0) return {};
  std::wstring out(n / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, out.data(), &n,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  out.resize(n / sizeof(wchar_t));
  return out;
}

}  // namespace

// The flag and the set of events share one lock with enter. A transfer is thus either registered
// in time to be woken here, or refused by enter; none can slip between the two.
void Canceller::cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
  // Wakes each waiting transfer, which then closes its own request.
  for (void* step : active_) SetEvent(static_cast<HANDLE>(step));
}

bool Canceller::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

// The pointer is the transfer's step event, not the Transfer itself. Each successful enter needs a
// leave before that event is closed.
bool Canceller::enter(void* transfer) {
  std::lock_guard lock(mu_);
  if (cancelled_) return false;
  active_.insert(transfer);
  return true;
}

// Once this returns, cancel can no longer signal the event, so its handle may be closed.
bool Canceller::leave(void* transfer) {
  std::lock_guard lock(mu_);
  return active_.erase(transfer) > 0;
}

// A null canceller is replaced by a private one, so get can use it without a check.
HttpClient::HttpClient(std::chrono::milliseconds timeout, std::shared_ptr<Canceller> canceller)
    : timeout_(timeout), canceller_(canceller ? std::move(canceller) : std::make_shared<Canceller>()) {}

// Each turn of the loop makes one request with its own connection, Transfer and cleanup, and
// either returns or moves current to the next address. The deadline is taken once, so all hops
// share the same time. A body longer than maxBytes comes back cut to that length, not as an error.
Result<std::string> HttpClient::get(const std::string& url, size_t maxBytes,
                                    const std::string& accept) const {
  const std::string quoted = quote(url);
  auto fail = [&](const std::string& why) -> Result<std::string> {
    return errorf("get %s: %s", quoted.c_str(), why.c_str());
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  std::string current = url;
  // Redirects are followed here, not by the system: each hop is checked to
  // stay on http(s), and the count is ours.
  for (long hop = 0;; ++hop) {
    std::wstring wurl = win::wide(current);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 beside a null pointer asks for pointers into wurl instead of copies. Those
    // parts are not null-terminated, so the strings below are built from pointer and length while
    // wurl is still alive.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts)) return fail(transportError(GetLastError()));
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
      return fail("only http and https are supported");
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query comes apart from the path and has to be joined again: "/a" and "?b=1" give
    // "/a?b=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    if (!session()) return Error("get: cannot initialise the HTTP client");
    InternetHandle connection(WinHttpConnect(session(), host.c_str(), parts.nPort, 0));
    if (!connection.h) return fail(transportError(GetLastError()));
    HINTERNET request = WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!request) return fail(transportError(GetLastError()));
    // On the heap, so its address stays valid for callbacks even if Close has to abandon it.
    auto transfer = std::make_unique<Transfer>();
    // What WinHTTP may still write to after a give-up lives as long as the
    // transfer: declared before the closing below.
    std::wstring headers = win::wide("Accept: " + accept);
    std::vector<char> buf(16384);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(transfer.get());
    // Set before the callback is installed, so that a request closed before it was ever sent still
    // reports its closing to this Transfer.
    WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    // Closed on every way out; the transfer's state lives until WinHTTP says
    // it let go of the handle (bounded, should WinHTTP never say so).
    struct Close {
      HINTERNET r;
      std::unique_ptr<Transfer>& t;
      ~Close() {
        WinHttpCloseHandle(r);
        // If the notice has not come after 10 seconds, the Transfer is leaked on purpose: a late
        // callback would otherwise write to freed memory and set closed events.
        if (WaitForSingleObject(t->closed, 10000) != WAIT_OBJECT_0) (void)t.release();
      }
    } close{request, transfer};
    // The handle notifications are needed besides the completions: they bring the closing notice
    // that Close waits for.
    if (WinHttpSetStatusCallback(request, onStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK)
      return fail(transportError(GetLastError()));
    if (!canceller_->enter(transfer->step)) return fail("request cancelled");
    // Declared after close and therefore destroyed before it. The event leaves the canceller
    // first, so a cancel cannot signal a handle the Transfer has already closed.
    struct Leave {
      Canceller& c;
      void* step;
      ~Leave() { c.leave(step); }
    } leave{*canceller_, transfer->step};

    const std::string timedOut =
        strprintf("operation timed out after %lld ms", static_cast<long long>(timeout_.count()));
    // Waits for the step just started; empty when it finished well.
    auto await = [&]() -> std::optional<std::string> {
      for (;;) {
        // Checked before the wait and again after it, because a cancel sets the same event as a
        // finished step and only the flag tells them apart.
        if (canceller_->cancelled()) return "request cancelled";
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return timedOut;
        // The cap keeps the value below INFINITE. Fractions are cut, so with 250.7 ms left it
        // waits 250; the loop then measures again and gives up once less than a whole millisecond
        // remains.
        DWORD wait = static_cast<DWORD>(std::min<long long>(left.count(), 0x7fffffff));
        if (WaitForSingleObject(transfer->step, wait) != WAIT_OBJECT_0) continue;
        if (canceller_->cancelled()) return "request cancelled";
        if (DWORD err = transfer->error.load()) return err == ERROR_WINHTTP_TIMEOUT ? timedOut : transportError(err);
        return std::nullopt;
      }
    };
    // On an async handle TRUE only means that the step has begun, and its outcome comes through
    // await. After FALSE there is no completion to wait for, so the error is returned at once.
    auto started = [&](BOOL ok) -> std::optional<std::string> {
      if (!ok) return transportError(GetLastError());
      return await();
    };

    // These limits apply to each phase separately (resolve, connect, send, receive). The limit on
    // the whole request is the deadline kept by await.
    int ms = static_cast<int>(std::min<long long>(timeout_.count(), 0x7fffffff));
    WinHttpSetTimeouts(request, ms, ms, ms, ms);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    // Compressed bodies only where the system decodes them, so the cap always
    // counts decoded bytes; elsewhere only the plain body is asked for.
    DWORD decompress = WINHTTP_DECOMPRESSION_FLAG_ALL;
    const bool decodes =
        WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decompress, sizeof decompress);
    if (!decodes) headers += L"\r\nAccept-Encoding: identity";
    if (auto e = started(WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                            WINHTTP_NO_REQUEST_DATA, 0, 0,
                                            context)))
      return fail(*e);
    // May start only after the send has completed; when it finishes, the status and headers can be
    // queried.
    if (auto e = started(WinHttpReceiveResponse(request, nullptr))) return fail(*e);

    DWORD code = 0, size = sizeof code;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
      return fail(transportError(GetLastError()));
    // Other 3xx codes, and a redirect without a Location, fall through to the status check below
    // and fail there.
    if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
      std::wstring location = header(request, WINHTTP_QUERY_LOCATION);
      if (!location.empty()) {
        // hop counts the redirects already followed. With a limit of 5, hops 0 to 4 may redirect
        // and a redirect at hop 5 fails, so at most 6 requests are made.
        if (hop >= kMaxRedirects) return fail("more than " + std::to_string(kMaxRedirects) + " redirects");
        // Resolved against the address just asked, not the first one, so a relative Location is
        // right after several hops.
        auto next = resolveLocation(current, win::narrow(location));
        if (!next) return fail("redirect to a non-HTTP address refused");
        current = *next;
        continue;
      }
    }
    if (code < 200 || code > 299) return errorf("unexpected status %s", statusLine(code).c_str());
    // A server may ignore the wish for a plain body, so what it really sent is checked before any
    // of it is returned.
    if (!decodes) {
      std::wstring encoding = header(request, WINHTTP_QUERY_CONTENT_ENCODING);
      if (!encoding.empty() && encoding != L"identity")
        return fail("the body came compressed, which this system cannot decode");
    }

    std::string body;
    while (body.size() < maxBytes) {
      // Never asks for more than the cap still allows: with maxBytes 20000 and a full first read
      // of 16384, the next asks for 3616. With maxBytes 0 nothing is read and the body is empty.
      DWORD want = static_cast<DWORD>(std::min(buf.size(), maxBytes - body.size()));
      transfer->bytes = 0;
      if (auto e = started(WinHttpReadData(request, buf.data(), want, nullptr))) return fail(*e);
      DWORD got = transfer->bytes.load();
      if (got == 0) break;
      body.append(buf.data(), got);
    }
    return body;
  }
}

}  // namespace calventa::sidebar
