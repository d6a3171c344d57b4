// One process per profile and user, and messages to the running one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/environment.h"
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

// The folder of the locks and sockets comes from env ($XDG_RUNTIME_DIR).
Result<AcquireResult> AcquireSingleInstance(const std::string& name,
                                            const Environment& env = processEnvironment());

// Sends one message to the process whose window has that class; gives its
// reply (one line of at most replyLimit bytes). timeout bounds the whole exchange.
Result<std::string> SendInstanceMessage(const std::string& windowClass, const std::string& message,
                                        std::chrono::milliseconds timeout,
                                        const Environment& env = processEnvironment(),
                                        size_t replyLimit = 4096);

// Tries every 50 ms for up to 1.5 s to have the window of that class shown and raised.
bool ActivateExistingWindow(const std::string& windowClass,
                            const Environment& env = processEnvironment());
// One try to have the window of that class closed.
bool CloseExistingWindow(const std::string& windowClass,
                         const Environment& env = processEnvironment());

}  // namespace calventa::platform
