// The sidebar's HTTP GET: fixed headers, a whole-request time-out, a cap on
// the decoded body, http(s)-only redirects, and cancellation. The backend
// supplies the client (libcurl on Linux, WinHTTP on Windows).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace calventa::sidebar {

inline constexpr const char* kProductURL = "https://calventa.app";
inline constexpr const char* kUserAgent = "Calventa/1.0 (+https://calventa.app)";
inline constexpr const char* kFeedAccept =
    "application/json, application/rss+xml, application/xml, text/xml;q=0.9, */*;q=0.8";
inline constexpr size_t kMaxBodyBytes = 2 * 1024 * 1024;
inline constexpr size_t kMaxGeocodingBodyBytes = 1024 * 1024;
inline constexpr long kMaxRedirects = 10;

// Aborts every transfer in flight on the clients that share it, and every
// later one. Once cancelled it stays cancelled.
class Canceller {
 public:
  void cancel();
  bool cancelled() const;

 private:
  friend class HttpClient;
  // False when already cancelled; the transfer must not start. transfer is
  // the client's own handle, woken or closed by cancel.
  bool enter(void* transfer);
  // False when cancel already took the transfer (and closed it, where the
  // client closes to wake it).
  bool leave(void* transfer);

  mutable std::mutex mu_;
  bool cancelled_ = false;
  std::set<void*> active_;
};

class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout,
                      std::shared_ptr<Canceller> canceller = nullptr);

  // GET url. A status outside 200..299 is "unexpected status 404 Not Found";
  // a body past maxBytes (after decompression) is cut there without error.
  Result<std::string> get(const std::string& url, size_t maxBytes = kMaxBodyBytes,
                          const std::string& accept = kFeedAccept) const;

  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  std::chrono::milliseconds timeout_;
  std::shared_ptr<Canceller> canceller_;
};

// "404 Not Found": the code and its standard reason phrase (just the code
// when it has none).
std::string statusLine(long code);

// Form encoding with the keys sorted: spaces as "+", everything but
// letters, digits and "-._~" as %XX.
std::string encodeQuery(std::vector<std::pair<std::string, std::string>> values);

// The host and the decoded path of an absolute URL; empty when it is none.
struct UrlParts {
  std::string host, path;
};
std::optional<UrlParts> splitURL(const std::string& url);

// base without trailing "/" + path + "?" + query (no "?" when query is empty).
std::string joinURL(const std::string& base, const std::string& path, const std::string& query);

}  // namespace calventa::sidebar
