// The sidebar's HTTP client (sidebar/http.h) on libcurl.
#include <curl/curl.h>

#include <mutex>

#include "common/strings.h"
#include "sidebar/http.h"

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

bool Canceller::leave(void* multi) {
  std::lock_guard lock(mu_);
  return active_.erase(multi) > 0;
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


namespace {
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> urlPart(CURLU* u, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}
}  // namespace

std::optional<UrlParts> splitURL(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  UrlParts out;
  out.host = urlPart(u.get(), CURLUPART_HOST, 0).value_or("");
  out.path = urlPart(u.get(), CURLUPART_PATH, CURLU_URLDECODE).value_or("");
  return out;
}

}  // namespace calventa::sidebar
