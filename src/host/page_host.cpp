/*
 * Carries calls from the page to the client and events from the client side to the page. receive
 * checks a message, posts the call to the worker pool, and reply turns the result or error into
 * JSON text. Events become script texts; one with a list part first passes through the PartLedger,
 * which partsMu_ guards, and carries its push id so that failed can ask the ledger what to send
 * again. The caller reports each script's fate through delivered or failed, and a page load
 * through pageLoading.
 */
#include "host/page_host.h"

#include <chrono>
#include <future>

#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::host {

using nlohmann::ordered_json;

namespace {

std::string errorReply(const std::string& text) {
  ordered_json r;
  r["ok"] = false;
  r["error"] = text;
  return JsonForScript(r);
}

constexpr const char* kNullReply = R"({"ok":true,"result":null})";

// Replaces the first occurrence only; false means the placeholder was not there.
bool replaceOnce(std::string& text, std::string_view placeholder, const std::string& value) {
  size_t at = text.find(placeholder);
  if (at == std::string::npos) return false;
  text.replace(at, placeholder.size(), value);
  return true;
}

// Leaves the call open on purpose: eventScript closes it at once, while partScript first appends
// the transport text as a third argument.
std::string emitPrefix(const std::string& name, const ordered_json& arg) {
  return "window.__calventaHostEmit(" + JsonForScript(ordered_json(name)) + ", " + JsonForScript(arg);
}

}  // namespace

std::string JsonForScript(const ordered_json& j) {
  return j.dump(-1, ' ', true, ordered_json::error_handler_t::replace);
}

// A worker count of 0 is raised to 1, so that posted calls have a thread to run on. client is kept
// by reference and must outlive the host.
PageHost::PageHost(platform::ShellClient& client, HostOptions options)
    : client_(client), options_(std::move(options)), calls_(options_.workers ? options_.workers : 1) {}

// Posted calls hold this, so the pool is shut down before any member is destroyed.
PageHost::~PageHost() { shutdown(); }

void PageHost::shutdown() { calls_.shutdown(); }

std::string PageHost::bridgeScript(std::string_view bridgeTemplate) const {
  std::string bridge(bridgeTemplate);
  ordered_json names = client_.methodNames();
  // The first placeholder that is missing ends the chain, and the caller gets an empty script
  // rather than a partly filled one.
  if (!replaceOnce(bridge, "__PORT__", options_.portExpression) ||
      !replaceOnce(bridge, "__METHODS__", JsonForScript(names)) ||
      !replaceOnce(bridge, "__REPORT_PARTS__", options_.reportParts ? "true" : "false") ||
      !replaceOnce(bridge, "__PLATFORM__", JsonForScript(ordered_json(options_.platformName))))
    return "";
  return bridge;
}

void PageHost::receive(const std::string& message, std::function<void(std::string)> reply) {
  // With false as the last argument a parse error throws nothing and gives a discarded value,
  // which the next check catches.
  ordered_json envelope = ordered_json::parse(message, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("method") ||
      !envelope["method"].is_string())
    return reply(errorReply("bridge: malformed call"));
  std::string method = envelope["method"].get<std::string>();
  // A call without args counts as one with an empty array; any other value that is no array, null
  // included, is malformed.
  ordered_json args = envelope.contains("args") ? envelope["args"] : ordered_json::array();
  if (!args.is_array()) return reply(errorReply("bridge: malformed call"));
  if (method == "__frame") {
    // Read by scripts/bench: when a view was first painted, on the monotonic clock.
    std::string view = args.size() == 1 && args[0].is_string() ? args[0].get<std::string>() : "";
    auto now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
    debugPrintf("page frame %s painted at monotonic %.1f ms", quote(view).c_str(), now.count());
    return reply(kNullReply);
  }
  // With reportParts off this name falls through to the client's lookup like any other method.
  if (method == "__part" && options_.reportParts) {
    // Tests compare the page's rebuilt part with the whole state.
    if (args.size() == 3 && args[0].is_string() && args[1].is_string() && args[2].is_string())
      debugPrintf("page part %s version %s: %s", args[0].get<std::string>().c_str(),
                  args[1].get<std::string>().c_str(), args[2].get<std::string>().c_str());
    return reply(kNullReply);
  }
  if (!client_.hasMethod(method)) return reply(errorReply("unknown method " + quote(method)));
  // The reply goes to both, so a refused post can still answer.
  auto shared = std::make_shared<std::function<void(std::string)>>(std::move(reply));
  // method and args are copied into the task because it may run after receive has returned. The
  // parameter reply hides the member function, hence this->reply.
  bool posted = calls_.post([this, method, args, shared] { (*shared)(this->reply(method, args)); });
  if (!posted) (*shared)(errorReply("bridge: the application is ending"));
}

std::string PageHost::reply(const std::string& method, const ordered_json& args) {
  Result<ordered_json> result = Error("no result");
  try {
    result = client_.callMethod(method, args);
  } catch (const std::exception& e) {
    // A method must not take the worker (and the process) down with it.
    result = errorf("%s failed: %s", method.c_str(), e.what());
  }
  if (!result) {
    debugPrintf("page call %s: error: %s", method.c_str(), result.message().c_str());
    return errorReply(result.message());
  }
  ordered_json r;
  r["ok"] = true;
  r["result"] = std::move(*result);
  std::string text = JsonForScript(r);
  debugPrintf("page call %s: ok (%zu bytes)", method.c_str(), text.size());
  return text;
}

// Blocks until the reply arrives. Called from one of the host's own workers it occupies that
// worker meanwhile, so with a single worker it would wait for itself. The promise is shared
// because std::function needs a copyable callable.
std::string PageHost::replyTo(const std::string& message) {
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> text = done->get_future();
  receive(message, [done](std::string reply) { done->set_value(std::move(reply)); });
  return text.get();
}

EventScript PageHost::eventScript(const std::string& name, const ordered_json& arg) {
  EventScript e;
  e.name = name;
  e.text = emitPrefix(name, arg) + ");";
  e.bytes = e.text.size();
  return e;
}

EventScript PageHost::eventScriptWithPart(const std::string& name, const ordered_json& arg,
                                          const std::string& partKey, std::shared_ptr<const ListPart> part) {
  if (!part) return eventScript(name, arg);
  return partScript(name, emitPrefix(name, arg) + ", ", partKey, std::move(part), true);
}

EventScript PageHost::partScript(const std::string& name, const std::string& prefix, const std::string& partKey,
                                 std::shared_ptr<const ListPart> part, bool mayDepend) {
  // The lock covers the ledger only; the script is put together outside it. The ledger also gets
  // the prefix, which comes back as the context of a resend, so failed can rebuild the event
  // without its original argument.
  PartLedger::Push push;
  {
    std::lock_guard lock(partsMu_);
    push = parts_.push(partKey, std::move(part), prefix, mayDepend);
  }
  EventScript e;
  e.name = name;
  e.partKey = partKey;
  e.push = push.id;
  e.text.reserve(prefix.size() + push.transport.text.size() + 2);
  e.text.append(prefix).append(push.transport.text).append(");");
  e.bytes = e.text.size();
  // The text now sits in e.text, so this copy is dropped; the counts and dependsOnHeld stay for
  // delivered and failed.
  push.transport.text.clear();
  e.transport = std::move(push.transport);
  return e;
}

void PageHost::delivered(const EventScript& event, int listeners) const {
  std::string part;
  if (!event.partKey.empty())
    part = strprintf("; part %s: %zu element(s) sent, %zu by reference", event.partKey.c_str(),
                     event.transport.sent, event.transport.referenced);
  debugPrintf("page event %s delivered to %d listener(s) (%zu bytes)%s", event.name.c_str(), listeners,
              event.bytes, part.c_str());
}

std::optional<EventScript> PageHost::failed(const EventScript& event, const std::string& why) {
  debugPrintf("page event %s failed: %s", event.name.c_str(), why.c_str());
  // An event without a part is not sent again.
  if (event.partKey.empty()) return std::nullopt;
  std::optional<PartLedger::Resend> resend;
  {
    std::lock_guard lock(partsMu_);
    resend = parts_.failed(event.partKey, event.push, event.transport.dependsOnHeld);
  }
  if (!resend) return std::nullopt;
  debugPrintf("page event %s: sending part %s whole again", event.name.c_str(), event.partKey.c_str());
  // partScript locks partsMu_ itself, so the lock above has to be released by now. Passing false
  // asks for a push that does not depend on what the page holds.
  return partScript(event.name, resend->context, event.partKey, resend->part, false);
}

void PageHost::pageLoading() {
  std::lock_guard lock(partsMu_);
  parts_.forget();
}

PageResponse PageHost::route(const std::string& path) const {
  return RoutePagePath(path, [this](const std::string& hash) { return client_.iconPNG(hash); });
}

}  // namespace calventa::host
