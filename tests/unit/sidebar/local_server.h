// A small HTTP/1.1 server on 127.0.0.1 for the sidebar tests: routes by
// path, records every request, one thread per connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sidebar_test {

struct Request {
  std::string method, target, path, query;
  std::map<std::string, std::string> headers;  // names lower-cased
  int fd = -1;                                  // for handlers that watch the peer
};

struct Reply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using Handler = std::function<Reply(const Request&)>;

// A latch the tests open once.
class Gate {
 public:
  void open();
  void wait();
  // True when opened within d.
  bool waitFor(std::chrono::milliseconds d);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base() const;

  void route(const std::string& path, Handler handler);
  void serve(const std::string& path, int status, std::string body,
             std::vector<std::pair<std::string, std::string>> headers = {});
  // A file of tests/fixtures/sidebar.
  void serveFixture(const std::string& path, const std::string& fixture,
                    std::vector<std::pair<std::string, std::string>> headers = {});

  std::vector<Request> requests() const;
  size_t count(const std::string& path) const;
  // Waits until at least n requests for path arrived.
  bool waitForCount(const std::string& path, size_t n, std::chrono::milliseconds d);

  // Closes the listener and joins every connection (handlers must return).
  void shutdown();

 private:
  void acceptLoop();
  void handle(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Handler> routes_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
};

// True when the tests run under Wine, whose WinHTTP neither decodes
// compressed bodies nor drops the connection of a closed request at once.
bool underWine();

std::string fixturePath(const std::string& name);
std::string readFixture(const std::string& name);

// Waits until the peer of fd closes its end, or until d passes; true when closed.
bool waitForPeerClose(int fd, std::chrono::milliseconds d);

}  // namespace sidebar_test
