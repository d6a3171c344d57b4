// One process per profile and user, and messages to the running one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"

namespace calventa::platform {

class SingleInstanceGuard {
 public:
  virtual ~SingleInstanceGuard() = default;
  // Answers messages from later processes ("activate", "close", ...) with
  // the handler's reply, on a thread of the guard's own.
  virtual Status Listen(const std::string& windowClass,
                        std::function<std::string(const std::string&)> handler) = 0;
  virtual Status Release() = 0;
};

struct AcquireResult {
  std::unique_ptr<SingleInstanceGuard> guard;  // null when another process holds the name
  bool acquired = false;
};

// The channel between the processes of one user: a lock per profile and
// messages to the process that holds it.
class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  virtual Result<AcquireResult> acquire(const std::string& name) = 0;
  // Sends one message to the process whose window has that class; gives its
  // reply (one line of at most replyLimit bytes). timeout bounds the whole exchange.
  virtual Result<std::string> send(const std::string& windowClass, const std::string& message,
                                   std::chrono::milliseconds timeout, size_t replyLimit = 4096) = 0;
  // Tries for a short while to have the window of that class shown and raised.
  virtual bool activateExisting(const std::string& windowClass) = 0;
  // One try to have the window of that class closed.
  virtual bool closeExisting(const std::string& windowClass) = 0;
};

}  // namespace calventa::platform
