#include "desktop/service.h"

#include <ctime>
#include <utility>

#include "common/civil_time.h"
#include "common/strings.h"
#include "common/thread_reaper.h"
#include "desktop/fs_info.h"
#include "desktop/paths.h"
#include "desktop/rules.h"
#include "desktop/text.h"

namespace calventa::desktop {

namespace {

// How long the watch loop waits for a change when no rescan is due. Stop
// wakes it by closing the watcher, so at rest it sleeps rather than polls.
constexpr std::chrono::milliseconds kIdleWait = std::chrono::hours(1);

constexpr const char* kOverflowMessage =
    "desktop watcher: too many changes at once, some were not reported";

// An absolute, cleaned path, or empty: a folder that cannot be resolved
// contributes nothing rather than a path relative to the working folder.
std::string absoluteOrEmpty(const std::string& path) {
  // A path that is not UTF-8 could not be handed to the page intact.
  if (pathRootLength(path) == 0 || !validUTF8(path)) return std::string();
  return cleanPath(path);
}

Folders normalizeFolders(Folders f) {
  f.home = absoluteOrEmpty(f.home);
  f.userDesktop = absoluteOrEmpty(f.userDesktop);
  f.publicDesktop = absoluteOrEmpty(f.publicDesktop);
  if (f.publicDesktop == f.userDesktop) f.publicDesktop.clear();
  f.pinnedApplicationsDir = absoluteOrEmpty(f.pinnedApplicationsDir);
  f.pinnedMenuApplicationsDir = absoluteOrEmpty(f.pinnedMenuApplicationsDir);
  f.userApplicationMenuDir = absoluteOrEmpty(f.userApplicationMenuDir);
  std::vector<std::string> files;
  for (const auto& file : f.favouriteApplicationFiles) {
    std::string clean = absoluteOrEmpty(file);
    if (!clean.empty() && std::find(files.begin(), files.end(), clean) == files.end())
      files.push_back(clean);
  }
  f.favouriteApplicationFiles = std::move(files);
  // A root listed twice would list its entries twice.
  std::vector<std::string> roots;
  for (const auto& root : f.systemApplicationMenuDirs) {
    std::string clean = absoluteOrEmpty(root);
    if (clean.empty() || clean == f.userApplicationMenuDir) continue;
    if (std::find(roots.begin(), roots.end(), clean) == roots.end()) roots.push_back(clean);
  }
  f.systemApplicationMenuDirs = std::move(roots);
  return f;
}

std::string timeOfDayLabel(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm = localCalendar(tt);
  return strprintf("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace

Service::Service(InventoryServices services, Folders folders)
    : services_(std::move(services)),
      clock_(services_.clock ? services_.clock : Clock::system()),
      folders_(normalizeFolders(std::move(folders))) {
  auto empty = std::make_shared<desktop::Snapshot>();
  empty->UserDesktopPath = folders_.userDesktop;
  empty->PublicDesktopPath = folders_.publicDesktop;
  snapshot_ = std::move(empty);
  if (services_.fileIcons) {
    services_.fileIcons->AddListener(&pictureListener_);
    listening_ = true;
  }
}

Service::~Service() { (void)Stop(); }

std::unique_ptr<Service> NewService(InventoryServices services, Folders folders) {
  return std::make_unique<Service>(std::move(services), std::move(folders));
}

Result<Snapshot> Service::Start(OnChange onChange) {
  {
    std::lock_guard lock(onChangeMu_);
    onChange_ = std::move(onChange);
  }
  if (!services_.makeFolderWatcher)
    return Error("create desktop watcher: no folder watcher on this platform");
  auto made = services_.makeFolderWatcher();
  if (!made.ok())
    return errorf("create desktop watcher: %s", made.message().c_str());
  watcher_ = std::move(made.value());
  watching_ = true;

  std::vector<std::string> watched = {folders_.userDesktop, folders_.publicDesktop,
                                      folders_.pinnedApplicationsDir, folders_.pinnedMenuApplicationsDir,
                                      folders_.userApplicationMenuDir};
  for (const auto& root : folders_.systemApplicationMenuDirs) watched.push_back(root);
  for (const auto& folder : watched) {
    Status st = addWatchIfExists(folder);
    if (!st.ok()) {
      (void)watcher_->Close();
      watcher_.reset();
      watching_ = false;
      return st.error();
    }
  }

  auto first = refresh("");
  loop_ = std::jthread([this](std::stop_token stop) { watchLoop(stop); });
  return first;
}

Status Service::addWatchIfExists(const std::string& path) {
  if (path.empty()) return Status::Ok();
  auto st = statPath(path, true);
  if (!st.ok()) return errorf("stat watch path %s: %s", path.c_str(), st.message().c_str());
  if (!st->has_value()) return Status::Ok();
  Status added = watcher_->Add(path);
  if (!added.ok()) return errorf("watch path %s: %s", path.c_str(), added.message().c_str());
  return Status::Ok();
}

void Service::watchLoop(std::stop_token stop) {
  // Runs in Stop's thread, under stopMu_.
  std::stop_callback wake(stop, [this] { loopClose_ = watcher_->Close(); });
  bool due = false;  // a rescan waits for deadline
  Clock::time_point deadline{};
  while (!stop.stop_requested()) {
    Clock::duration wait = kIdleWait;
    if (due) {
      auto left = deadline - clock_->now();
      if (left < Clock::duration::zero()) left = Clock::duration::zero();
      if (left < wait) wait = left;
    }
    // Rounded up: a wait cut short of the deadline would spin until it.
    auto next = watcher_->Next(std::chrono::ceil<std::chrono::milliseconds>(wait));
    if (!next.ok()) return;  // the watcher ended
    if (stop.stop_requested()) return;
    if (next->has_value()) {
      if ((*next)->overflow) {
        (void)refreshShared(kOverflowMessage);
      } else {
        due = true;
        deadline = clock_->now() + kDebounce;
      }
      continue;
    }
    if (due && clock_->now() >= deadline) {
      due = false;
      (void)refreshShared("");
    }
  }
}

Result<Snapshot> Service::refresh(const std::string& reason) {
  auto shared = refreshShared(reason);
  if (!shared.ok()) return shared.error();
  return **shared;
}

Result<std::shared_ptr<const Snapshot>> Service::refreshShared(const std::string& reason) {
  uint64_t seq = ++scanSeq_;
  auto scanned = scanItems();
  std::string why = reason;
  if (why.empty()) why = scanned.ok() ? scanned->problemText() : scanned.message();
  std::vector<Item> items;
  if (scanned.ok()) items = std::move(scanned->items);
  pruneIconCache(items);

  std::shared_ptr<const desktop::Snapshot> published;
  // Freed after the lock: thousands of items take a while to free.
  std::shared_ptr<const desktop::Snapshot> previous;
  bool newest = false;
  {
    std::unique_lock lock(mu_);
    // Refreshes may overlap; one that began earlier never replaces the
    // result of one that began later.
    if (seq > publishedSeq_) {
      publishedSeq_ = seq;
      auto next = std::make_shared<desktop::Snapshot>();
      next->Items = std::move(items);
      next->Ready = scanned.ok();
      next->Watching = watching_.load();
      next->Error = why;
      next->LastUpdatedLabel = timeOfDayLabel(clock_->wallNow());
      next->UserDesktopPath = folders_.userDesktop;
      next->PublicDesktopPath = folders_.publicDesktop;
      previous = std::exchange(snapshot_, std::move(next));
      newest = true;
    }
    published = snapshot_;
  }
  if (newest && !stopped_.load()) {
    OnChange cb;
    {
      std::lock_guard lock(onChangeMu_);
      cb = onChange_;
    }
    if (cb) cb(*published);
  }
  if (!scanned.ok()) return scanned.error();
  return published;
}

Status Service::Stop() {
  std::lock_guard stopLock(stopMu_);
  // First: a picture made from now on starts no refresh.
  if (listening_.exchange(false)) services_.fileIcons->RemoveListener(&pictureListener_);
  std::vector<Worker> workers;
  {
    std::lock_guard lock(workersMu_);
    stopping_ = true;
    workers = std::move(workers_);
  }
  if (loop_.joinable()) {
    loop_.request_stop();
    if (loop_.get_id() != std::this_thread::get_id()) loop_.join();
    else joinLater(std::move(loop_));  // stopped from its own callback
  }
  for (auto& w : workers) {
    if (w.thread.get_id() == std::this_thread::get_id()) {
      joinLater(std::move(w.thread));
    } else if (w.thread.joinable()) {
      w.thread.join();
    }
  }
  stopped_ = true;
  if (closed_ || !watcher_) return Status::Ok();
  closed_ = true;
  Status st = watcher_->Close();
  return loopClose_.ok() ? st : loopClose_;
}

Snapshot Service::Snapshot() const {
  std::shared_lock lock(mu_);
  return *snapshot_;
}

std::shared_ptr<const Snapshot> Service::SharedSnapshot() const {
  std::shared_lock lock(mu_);
  return snapshot_;
}

bool Service::HasItem(const std::string& path) const {
  std::shared_lock lock(mu_);
  for (const auto& item : snapshot_->Items)
    if (item.Path == path) return true;
  return false;
}

std::optional<Item> Service::findItem(const std::string& path) const {
  std::shared_lock lock(mu_);
  for (const auto& item : snapshot_->Items)
    if (item.Path == path) return item;
  return std::nullopt;
}

Status Service::Open(const std::string& path) {
  auto item = findItem(path);
  if (!item) return errorf("open desktop item: %s is not an item of the desktop inventory", quote(path).c_str());
  if (!item->IsDirectory && item->Extension == ".desktop" &&
      (item->Source == kSourceUser || item->Source == kSourcePublic)) {
    // A launcher someone dropped on the desktop runs only once its owner
    // marked it executable, as desktop environments require.
    auto st = statPath(path, true);
    if (!st.ok() || !st->has_value() || !(*st)->ownerExecutable)
      return errorf("open path failed: launcher %s is not marked as trusted (executable)",
                    quote(path).c_str());
  }
  if (!services_.fileOps) return Error("open path failed: opening files is not available");
  return services_.fileOps->OpenPath(path);
}

Status Service::ShowInFolder(const std::string& path) {
  if (!HasItem(path))
    return errorf("show desktop item: %s is not an item of the desktop inventory", quote(path).c_str());
  if (!services_.fileOps) return Error("show in folder: not available");
  return services_.fileOps->ShowInFolder(path);
}

Status Service::Delete(const std::string& path) {
  if (trimSpace(path).empty()) return Error("delete desktop item: empty path");
  if (!HasItem(path))
    return errorf("delete desktop item: %s is not an item of the desktop inventory", quote(path).c_str());
  if (!services_.fileOps) return Error("delete desktop item: moving to the trash is not available");
  Status st = services_.fileOps->MoveToTrash(path);
  if (!st.ok()) return st;

  startRefreshWorker();
  return Status::Ok();
}

void Service::startRefreshWorker() {
  std::lock_guard lock(workersMu_);
  if (stopping_) return;
  // Reap refreshes that have ended, so the list stays short.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::jthread([this, done] {
                              pictureRefreshDue_ = false;
                              (void)refreshShared("");
                              done->store(true);
                            }),
                            done});
}

void Service::SetIconScale(double scale) {
  if (!services_.fileIcons || !services_.fileIcons->SetScreenScale(scale)) return;
  bool published;
  {
    std::shared_lock lock(mu_);
    published = publishedSeq_ > 0;
  }
  // Before the first scan nothing was drawn at the old size.
  if (published) picturesChanged({});
}

}  // namespace calventa::desktop
