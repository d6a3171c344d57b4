#include "sidebar/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "common/strings.h"

namespace calventa::sidebar {

namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string body;
  size_t limit = 0;
  bool truncated = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  size_t room = sink->limit - sink->body.size();
  if (n <= room) {
    sink->body.append(data, n);
    return n;
  }
  // Past the cap: keep what fits and end the transfer; the rest is not wanted.
  sink->body.append(data, room);
  sink->truncated = true;
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

void Canceller::cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
  for (void* m : active_) curl_multi_wakeup(static_cast<CURLM*>(m));
}

bool Canceller::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

bool Canceller::enter(void* multi) {
  std::lock_guard lock(mu_);
  if (cancelled_) return false;
  active_.insert(multi);
  return true;
}

void Canceller::leave(void* multi) {
  std::lock_guard lock(mu_);
  active_.erase(multi);
}

HttpClient::HttpClient(std::chrono::milliseconds timeout, std::shared_ptr<Canceller> canceller)
    : timeout_(timeout), canceller_(canceller ? std::move(canceller) : std::make_shared<Canceller>()) {
  globalInit();
}

Result<std::string> HttpClient::get(const std::string& url, size_t maxBytes,
                                    const std::string& accept) const {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return Error("get: cannot initialise the HTTP client");

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  {
    curl_slist* list = curl_slist_append(nullptr, ("Accept: " + accept).c_str());
    if (list) headers.reset(list);
    if (!list) return Error("get: cannot initialise the HTTP client");
  }

  Sink sink;
  sink.limit = maxBytes;
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // "" offers every encoding libcurl decodes; the cap then counts decoded bytes.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK)
    return Error("get: cannot initialise the HTTP client");
  if (!canceller_->enter(multi.get())) {
    curl_multi_remove_handle(multi.get(), h);
    return errorf("get %s: request cancelled", quote(url).c_str());
  }

  bool cancelled = false;
  CURLMcode mc = CURLM_OK;
  for (;;) {
    int running = 0;
    mc = curl_multi_perform(multi.get(), &running);
    if (mc != CURLM_OK || running == 0) break;
    if (canceller_->cancelled()) {
      cancelled = true;
      break;
    }
    // Woken early by Canceller::cancel.
    mc = curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    if (mc != CURLM_OK) break;
  }
  canceller_->leave(multi.get());

  CURLcode rc = CURLE_OK;
  bool done = false;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
      rc = msg->data.result;
      done = true;
    }
  }
  curl_multi_remove_handle(multi.get(), h);

  if (cancelled) return errorf("get %s: request cancelled", quote(url).c_str());
  if (mc != CURLM_OK) return errorf("get %s: %s", quote(url).c_str(), curl_multi_strerror(mc));
  if (!done) return errorf("get %s: transfer did not finish", quote(url).c_str());
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.truncated)) {
    const char* text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return errorf("get %s: %s", quote(url).c_str(), text);
  }

  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) return errorf("unexpected status %s", statusLine(code).c_str());
  return std::move(sink.body);
}

std::string statusLine(long code) {
  static const std::pair<long, const char*> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  std::string out = std::to_string(code);
  for (const auto& [c, reason] : kReasons) {
    if (c == code) {
      out += ' ';
      out += reason;
      break;
    }
  }
  return out;
}

std::string encodeQuery(std::vector<std::pair<std::string, std::string>> values) {
  globalInit();
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto escape = [](const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    if (!e) return std::string();
    std::string out;
    for (const char* p = e; *p; ++p) {
      // curl escapes a space as %20; form encoding wants "+".
      if (p[0] == '%' && p[1] == '2' && p[2] == '0') {
        out += '+';
        p += 2;
      } else {
        out += *p;
      }
    }
    curl_free(e);
    return out;
  };
  std::string out;
  for (const auto& [k, v] : values) {
    if (!out.empty()) out += '&';
    out += escape(k);
    out += '=';
    out += escape(v);
  }
  return out;
}

std::string joinURL(const std::string& base, const std::string& path, const std::string& query) {
  std::string out = base;
  while (!out.empty() && out.back() == '/') out.pop_back();
  out += path;
  if (!query.empty()) {
    out += '?';
    out += query;
  }
  return out;
}

}  // namespace calventa::sidebar
