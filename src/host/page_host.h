// The page host: everything between the page and the controller that does
// not depend on the web view. A backend's window shell only moves texts:
// it injects bridgeScript(), hands each message of the page to receive() and
// returns the reply text, runs the event scripts built here, and answers its
// custom scheme with route(). Thread-safe; the method calls run on the
// host's own workers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/list_part.h"
#include "common/thread_pool.h"
#include "host/page_routes.h"
#include "platform/window_shell.h"

namespace calventa::host {

struct HostOptions {
  std::string platformName = "linux";  // calventaHost.platform in the page
  // The page's expression for the web view's message port: an object whose
  // postMessage(text) returns a promise of the reply text.
  std::string portExpression = "window.webkit.messageHandlers.calventa";
  bool reportParts = false;            // tests: the page reports each part it rebuilt
  size_t workers = 4;                  // method calls in flight at once
};

// A text safe to put into a script: invalid UTF-8 (file names need not be
// UTF-8) replaced, and only ASCII, so nothing is left for the parser to misread.
std::string JsonForScript(const nlohmann::ordered_json& j);

// An event script on its way to the page, with what the transport reports
// back through delivered() or failed().
struct EventScript {
  std::string text;   // the transport may let it go once the script is on its way
  size_t bytes = 0;   // of text, for the log
  std::string name;
  std::string partKey;  // empty: no part
  uint64_t push = 0;
  PartTransport transport;  // without its text
};

class PageHost {
 public:
  PageHost(platform::ShellClient& client, HostOptions options);
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // The bridge with its placeholders filled in; bridgeTemplate is bridge.js
  // as the backend embedded it. Empty when the template is not the bridge.
  std::string bridgeScript(std::string_view bridgeTemplate) const;

  // A message of the page. reply gets the reply text once, on this thread or
  // on a worker. Calls that arrive after shutdown() are answered at once.
  void receive(const std::string& message, std::function<void(std::string)> reply);
  // The same, waiting for the reply.
  std::string replyTo(const std::string& message);
  // Answers what is running and refuses what comes later; safe to repeat.
  void shutdown();

  // The statement that emits an event to the page's listeners.
  EventScript eventScript(const std::string& name, const nlohmann::ordered_json& arg);
  // The same, with arg[partKey] sent as a keyed list part: only what the
  // page does not hold of it yet, and the page rebuilds the whole part.
  EventScript eventScriptWithPart(const std::string& name, const nlohmann::ordered_json& arg,
                                  const std::string& partKey, std::shared_ptr<const ListPart> part);
  // The page ran the script; listeners is what it returned.
  void delivered(const EventScript& event, int listeners) const;
  // The script did not run to its end. The script to send instead, if any
  // (the part whole, when the page could not rebuild it from what it held).
  std::optional<EventScript> failed(const EventScript& event, const std::string& why);
  // A page is loading: it holds no part.
  void pageLoading();

  // What the custom scheme answers for a path of the page's origin.
  PageResponse route(const std::string& path) const;

 private:
  std::string reply(const std::string& method, const nlohmann::ordered_json& args);
  EventScript partScript(const std::string& name, const std::string& prefix, const std::string& partKey,
                         std::shared_ptr<const ListPart> part, bool mayDepend);

  platform::ShellClient& client_;
  const HostOptions options_;
  ThreadPool calls_;
  std::mutex partsMu_;
  PartLedger parts_;  // what the page holds of each part
};

}  // namespace calventa::host
