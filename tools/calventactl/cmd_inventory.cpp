// calventactl inventory: the desktop inventory of this environment as JSON.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "commands.h"
#include "common/strings.h"
#include "desktop/service.h"
#include "app/inventory_platform.h"
#include "platform/platform.h"

namespace {

using namespace calventa;
using Json = nlohmann::ordered_json;

std::string dumpJson(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

int64_t unixMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Options {
  bool icons = true;
  long watchMs = -1;
  std::string openPath;
  std::string deletePath;
  bool hasOpen = false;
  bool hasDelete = false;
};

Result<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* flag) -> Result<std::string> {
      if (i + 1 >= args.size()) return errorf("%s needs a value", flag);
      return args[++i];
    };
    if (a == "--no-icons") {
      o.icons = false;
    } else if (a == "--watch") {
      auto v = value("--watch");
      if (!v.ok()) return v.error();
      char* end = nullptr;
      o.watchMs = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end != '\0' || o.watchMs < 0)
        return errorf("--watch needs milliseconds, not %s", quote(*v).c_str());
    } else if (a == "--open") {
      auto v = value("--open");
      if (!v.ok()) return v.error();
      o.openPath = *v;
      o.hasOpen = true;
    } else if (a == "--delete") {
      auto v = value("--delete");
      if (!v.ok()) return v.error();
      o.deletePath = *v;
      o.hasDelete = true;
    } else {
      return errorf("unknown argument %s", quote(a).c_str());
    }
  }
  return o;
}

// Outside the shell an icon address means nothing: print the image itself.
Json printable(const desktop::Snapshot& snapshot, const desktop::IconStore& icons) {
  desktop::Snapshot copy = snapshot;
  for (auto& item : copy.Items) item.IconDataURI = icons.DataURIFor(item.IconDataURI);
  return Json(copy);
}

// Collects the snapshots the service publishes; prints them in watch mode.
struct Published {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<desktop::Snapshot> snapshots;
  bool print = false;
  std::shared_ptr<desktop::IconStore> icons;

  void add(const desktop::Snapshot& s) {
    std::lock_guard lock(mu);
    if (print) {
      Json line = Json::object();
      line["unixMs"] = unixMillis();
      line["snapshot"] = printable(s, *icons);
      calventactl::printLine(dumpJson(line, -1));
    }
    snapshots.push_back(s);
    cv.notify_all();
  }
  bool waitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return snapshots.size() >= n; });
  }
};

int runInventory(const std::vector<std::string>& args) {
  auto opts = parse(args);
  if (!opts.ok()) return calventactl::fail("inventory: " + opts.message());
  platform::Platform platform = platform::MakeDefaultPlatform();
  if (!opts->icons) platform.fileIcons = nullptr;
  auto service = app::newInventory(platform);

  if (!opts->hasOpen && !opts->hasDelete && opts->watchMs < 0) {
    // A scan error is the published snapshot's "error".
    (void)service->refresh("");
    // Show what the shell would: photos with the thumbnails that scan asked for.
    if (platform.fileIcons) {
      platform.fileIcons->WaitForPictures();
      (void)service->refresh("");
    }
    calventactl::printLine(dumpJson(printable(service->Snapshot(), *service->iconStore()), 2));
    return 0;
  }

  Published published;
  published.print = opts->watchMs >= 0;
  published.icons = service->iconStore();
  auto started = service->Start([&](const desktop::Snapshot& s) { published.add(s); });
  if (!started.ok()) {
    (void)service->Stop();
    return calventactl::fail("inventory: " + started.message());
  }
  if (opts->hasOpen) {
    Status opened = service->Open(opts->openPath);
    if (!opened.ok()) {
      (void)service->Stop();
      return calventactl::fail(opened.message());
    }
  }
  if (opts->hasDelete) {
    size_t before = published.snapshots.size();
    Status deleted = service->Delete(opts->deletePath);
    if (!deleted.ok()) {
      (void)service->Stop();
      return calventactl::fail(deleted.message());
    }
    if (!published.waitFor(before + 1, std::chrono::seconds(10))) {
      (void)service->Stop();
      return calventactl::fail("inventory: no rescan after the deletion");
    }
  }
  if (opts->watchMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(opts->watchMs));
  Status stopped = service->Stop();
  if (!stopped.ok()) return calventactl::fail("inventory: " + stopped.message());
  if (opts->hasDelete && !published.print)
    calventactl::printLine(dumpJson(printable(service->Snapshot(), *service->iconStore()), 2));
  return 0;
}

calventactl::CommandRegistration reg(
    "inventory", "inventory [--no-icons] [--watch MS] [--open PATH] [--delete PATH]", runInventory);

}  // namespace
