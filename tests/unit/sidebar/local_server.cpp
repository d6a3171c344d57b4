#include "local_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sidebar_test {

namespace {

#ifdef _WIN32
// Winsock under the names the server uses.
using socklen_t = int;
constexpr int MSG_NOSIGNAL = 0;
constexpr int MSG_DONTWAIT = 0;  // only called once poll said data is there
constexpr int SHUT_WR = SD_SEND;
int poll(pollfd* fds, unsigned long n, int timeout) { return WSAPoll(fds, n, timeout); }
void closeSocket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }
int acceptSocket(int listenFd) {
  SOCKET s = ::accept(static_cast<SOCKET>(listenFd), nullptr, nullptr);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
int openSocket() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return -1;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
#else
void closeSocket(int fd) { ::close(fd); }
int acceptSocket(int listenFd) { return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC); }
int openSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
// libcurl honours the proxy variables; the local server must be reached directly.
[[maybe_unused]] const bool kDirect = [] {
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                        "ALL_PROXY"})
    ::unsetenv(v);
  return true;
}();
#endif

// How often the accept loop looks whether the server is shutting down.
constexpr int kStopCheckMs = 50;

}  // namespace

void Gate::open() {
  std::lock_guard lock(mu_);
  open_ = true;
  cv_.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return open_; });
}

bool Gate::waitFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [&] { return open_; });
}

bool underWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

std::string fixturePath(const std::string& name) {
  return std::string(CALVENTA_SOURCE_DIR) + "/tests/fixtures/sidebar/" + name;
}

std::string readFixture(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool waitForPeerClose(int fd, std::chrono::milliseconds d) {
  auto deadline = std::chrono::steady_clock::now() + d;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{static_cast<decltype(pollfd::fd)>(fd), POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) {
      char c;
      auto n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n <= 0) return true;
      // Unexpected bytes from the client: drain them and keep waiting.
      ::recv(fd, &c, 1, MSG_DONTWAIT);
    }
  }
}

LocalServer::LocalServer() {
  listenFd_ = openSocket();
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalServer::~LocalServer() { shutdown(); }

std::string LocalServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LocalServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  routes_[path] = std::move(handler);
}

void LocalServer::serve(const std::string& path, int status, std::string body,
                        std::vector<std::pair<std::string, std::string>> headers) {
  route(path, [status, body = std::move(body), headers = std::move(headers)](const Request&) {
    Reply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Custom Reason";
    r.body = body;
    r.headers = headers;
    return r;
  });
}

void LocalServer::serveFixture(const std::string& path, const std::string& fixture,
                               std::vector<std::pair<std::string, std::string>> headers) {
  serve(path, 200, readFixture(fixture), std::move(headers));
}

std::vector<Request> LocalServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

size_t LocalServer::count(const std::string& path) const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const auto& r : requests_)
    if (r.path == path) ++n;
  return n;
}

bool LocalServer::waitForCount(const std::string& path, size_t n, std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [&] {
    size_t c = 0;
    for (const auto& r : requests_)
      if (r.path == path) ++c;
    return c >= n;
  });
}

void LocalServer::shutdown() {
  if (stopping_.exchange(true)) return;
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> conns;
  {
    std::lock_guard lock(mu_);
    conns.swap(connections_);
  }
  for (auto& t : conns) t.join();
  closeSocket(listenFd_);
}

void LocalServer::acceptLoop() {
  for (;;) {
    if (stopping_) return;
    pollfd fds[1] = {{static_cast<decltype(pollfd::fd)>(listenFd_), POLLIN, 0}};
    if (poll(fds, 1, kStopCheckMs) <= 0) continue;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = acceptSocket(listenFd_);
    if (fd < 0) continue;
    std::lock_guard lock(mu_);
    connections_.emplace_back([this, fd] { handle(fd); });
  }
}

void LocalServer::handle(int fd) {
  std::string data;
  char buf[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      closeSocket(fd);
      return;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  Request req;
  req.fd = fd;
  std::istringstream in(data.substr(0, data.find("\r\n\r\n")));
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  {
    std::istringstream rl(line);
    rl >> req.method >> req.target;
  }
  auto q = req.target.find('?');
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    req.headers[name] = value;
  }

  Handler handler;
  {
    std::lock_guard lock(mu_);
    requests_.push_back(req);
    cv_.notify_all();
    auto it = routes_.find(req.path);
    if (it != routes_.end()) handler = it->second;
  }
  Reply reply;
  if (handler) {
    reply = handler(req);
  } else {
    reply.status = 404;
    reply.reason = "Not Found";
    reply.body = "not found";
  }
  if (reply.status > 0) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [k, v] : reply.headers) {
      out += k + ": " + v + "\r\n";
      if (k == "Content-Length") hasLength = true;
    }
    if (!hasLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    size_t off = 0;
    while (off < out.size()) {
      auto n = ::send(fd, out.data() + off, static_cast<int>(out.size() - off), MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  ::shutdown(fd, SHUT_WR);
  closeSocket(fd);
}

}  // namespace sidebar_test
