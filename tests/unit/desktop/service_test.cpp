// The service: start, debounced rescans, publication, stop, open and delete.
#include <gtest/gtest.h>

#include <regex>

#include "desktop/service.h"
#include "fakes/inventory_support.h"

namespace calventa::desktop {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Runs the service on a temporary folder with a simulated clock, a scripted folder watcher and
// fake file operations, then checks what it publishes and refuses. SetUp prepares these parts, and
// a test adjusts them before NewService and Start. The callback from recorder() stores each
// snapshot with its simulated time, so debounce delays can be compared exactly. Callbacks may come
// from another thread, hence mu guards calls and waitForCalls sleeps on cv until enough have
// arrived.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop = tmp / "Desktop";
    writeFile(desktop + "/a.txt", "a");
    writeFile(desktop + "/b.txt", "b");
    clock = std::make_shared<FakeClock>();
    icons = std::make_shared<CountingIcons>();
    ops = std::make_shared<FakeFileOps>();
    platform.clock = clock;
    platform.fileIcons = icons;
    platform.fileOps = ops;
    // Runs when the service asks for a watcher, so it sees the script and the failures a test set
    // after SetUp.
    platform.makeFolderWatcher = [this]() -> Result<std::unique_ptr<platform::FolderWatcher>> {
      if (!watcherError.empty()) return Error(watcherError);
      auto w = std::make_unique<ScriptedWatcher>(clock, script);
      w->failAdd = failAdd;
      // Both are taken before ownership moves to the service. The raw pointer dies with the
      // watcher, but the closed flag is shared and can still be read afterwards.
      watcher = w.get();
      watcherClosed = w->closed;
      return std::unique_ptr<platform::FolderWatcher>(std::move(w));
    };
    folders.userDesktop = desktop;
  }

  void TearDown() override {
    // The callback uses mu, cv and calls, which are destroyed before service because they are
    // declared after it. Stopping here ends the callbacks while those members still exist.
    if (service) (void)service->Stop();
  }

  Service::OnChange recorder() {
    return [this](const Snapshot& s) {
      std::lock_guard lock(mu);
      calls.push_back({clock->now(), s});
      cv.notify_all();
    };
  }

  size_t callCount() {
    std::lock_guard lock(mu);
    return calls.size();
  }

  // The limit is real time, unlike the times stored in calls. The count is tested before sleeping,
  // so calls that came earlier are not missed.
  bool waitForCalls(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return calls.size() >= n; });
  }

  static bool lists(const Snapshot& s, const std::string& path) {
    for (const auto& i : s.Items)
      if (i.Path == path) return true;
    return false;
  }

  TempDir tmp;
  std::string desktop;
  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<CountingIcons> icons;
  std::shared_ptr<FakeFileOps> ops;
  // The members desktop and platform share their names with namespaces. Qualified names still
  // work, because lookup before "::" ignores variables.
  desktop::InventoryServices platform;
  Folders folders;
  std::vector<ScriptedWatcher::Scheduled> script;
  std::string watcherError, failAdd;
  ScriptedWatcher* watcher = nullptr;  // owned by the service: valid while it runs
  std::shared_ptr<std::atomic<bool>> watcherClosed;
  std::unique_ptr<Service> service;

  struct Call {
    Clock::time_point at;
    Snapshot snapshot;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Call> calls;
};

// The two files already exist, yet nothing is listed: only a scan fills the items, while the
// folder paths are known from construction.
TEST_F(ServiceTest, SnapshotBeforeStartCarriesPathsAndNoItems) {
  folders.publicDesktop = tmp / "Public/Desktop";
  service = NewService(platform, folders);
  Snapshot s = service->Snapshot();
  EXPECT_TRUE(s.Items.empty());
  EXPECT_FALSE(s.Ready);
  EXPECT_EQ(s.UserDesktopPath, desktop);
  EXPECT_EQ(s.PublicDesktopPath, tmp / "Public/Desktop");
  EXPECT_FALSE(service->HasItem(desktop + "/a.txt"));
}

TEST_F(ServiceTest, StartPublishesTheFirstScan) {
  service = NewService(platform, folders);
  auto started = service->Start(recorder());
  ASSERT_TRUE(started.ok()) << started.message();
  const Snapshot& first = *started;
  // Exactly one call right after Start returns: the first scan reaches the callback as well as the
  // return value.
  ASSERT_EQ(callCount(), 1u);
  EXPECT_TRUE(first.Ready);
  EXPECT_TRUE(first.Watching);
  EXPECT_EQ(first.Error, "");
  EXPECT_EQ(first.Items.size(), 2u);
  EXPECT_TRUE(std::regex_match(first.LastUpdatedLabel, std::regex(R"(\d\d:\d\d:\d\d)")));
  EXPECT_TRUE(service->HasItem(desktop + "/a.txt"));
  // HasItem compares whole paths, so a mere prefix of a listed one is not found.
  EXPECT_FALSE(service->HasItem(desktop + "/a.tx"));
  EXPECT_EQ(watcher->added, std::vector<std::string>{desktop});
}

// Twenty events come 50 ms apart, the last 950 ms after the first. Each restarts the delay, so the
// single rescan falls at the last event plus kDebounce. With the scan from Start that makes two
// calls.
TEST_F(ServiceTest, BurstOfChangesGivesOneRescanAfterTheLast) {
  auto t0 = clock->now() + 1s;
  for (int i = 0; i < 20; ++i) script.push_back({t0 + i * 50ms, {desktop + "/f" + std::to_string(i), false}});
  auto last = t0 + 19 * 50ms;
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  ASSERT_TRUE(waitForCalls(2));
  // Let simulated time run well past the debounce: no further rescan.
  auto until = last + 2s;
  while (clock->now() < until) std::this_thread::sleep_for(1ms);
  std::lock_guard lock(mu);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].at, last + kDebounce);
}

// A gap of 500 ms is longer than the debounce, so both events get a rescan of their own, each
// timed from its own event. Start's scan is the first of the three calls.
TEST_F(ServiceTest, EventsFurtherApartThanTheDebounceRescanEach) {
  auto t0 = clock->now() + 1s;
  script = {{t0, {desktop + "/x", false}}, {t0 + 500ms, {desktop + "/y", false}}};
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  ASSERT_TRUE(waitForCalls(3));
  std::lock_guard lock(mu);
  EXPECT_EQ(calls[1].at, t0 + kDebounce);
  EXPECT_EQ(calls[2].at, t0 + 500ms + kDebounce);
}

// After an overflow the watcher cannot say what changed, so there is no burst to wait for and the
// rescan carries the event's own time, without kDebounce. The new list is valid, so Ready and a
// non-empty Error appear together.
TEST_F(ServiceTest, OverflowRescansAtOnceAndReportsIt) {
  auto t0 = clock->now() + 1s;
  script = {{t0, {"", true}}};
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  ASSERT_TRUE(waitForCalls(2));
  std::lock_guard lock(mu);
  EXPECT_EQ(calls[1].at, t0);
  EXPECT_TRUE(calls[1].snapshot.Ready);
  EXPECT_NE(calls[1].snapshot.Error, "");
}

TEST_F(ServiceTest, WatcherThatCannotBeCreated) {
  watcherError = "too many watchers";
  service = NewService(platform, folders);
  auto st = service->Start(recorder());
  EXPECT_EQ(st.message(), "create desktop watcher: too many watchers");
  EXPECT_FALSE(service->Snapshot().Ready);
  EXPECT_EQ(callCount(), 0u);
}

// Failing to watch an existing folder makes the whole start fail, and neither the callback nor
// Snapshot() shows a scan.
TEST_F(ServiceTest, FolderThatCannotBeWatched) {
  failAdd = desktop;
  folders.publicDesktop = tmp / "missing/Desktop";  // missing: skipped, no error
  service = NewService(platform, folders);
  auto st = service->Start(recorder());
  EXPECT_EQ(st.message(), "watch path " + desktop + ": no such watch");
  // The failed start already freed the watcher: only the shared flag is left.
  EXPECT_TRUE(*watcherClosed);
  EXPECT_EQ(callCount(), 0u);
  EXPECT_TRUE(service->Snapshot().Items.empty());
}

TEST_F(ServiceTest, NoCallbackAfterStop) {
  // Events keep coming after Stop would have been called.
  auto t0 = clock->now();
  for (int i = 1; i < 400; ++i) script.push_back({t0 + i * 200ms, {desktop + "/z", false}});
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  ASSERT_TRUE(waitForCalls(3));
  ASSERT_TRUE(service->Stop().ok());
  // Counted only after Stop has returned, since further rescans may have been published between
  // the wait and the stop.
  size_t n = callCount();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(callCount(), n);
  EXPECT_TRUE(*watcherClosed);
  EXPECT_TRUE(service->Stop().ok());  // a second Stop is harmless
}

// A watcher with nothing to report: each wait lasts until it is closed.
class QuietWatcher final : public platform::FolderWatcher {
 public:
  Status Add(const std::string&) override { return Status::Ok(); }
  // The timeout is noted but not obeyed. The call returns only after Close, so a loop that relied
  // on short timeouts would be seen by the value it passed.
  Result<std::optional<platform::FolderEvent>> Next(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mu);
    waits.push_back(timeout);
    cv.notify_all();
    cv.wait(lock, [&] { return closed; });
    return Error("closed");
  }
  // Sets the flag under the mutex that Next waits with and then wakes it. Without the notification
  // a waiting loop would sleep on and Stop could not finish.
  Status Close() override {
    std::lock_guard lock(mu);
    closed = true;
    cv.notify_all();
    return Status::Ok();
  }
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::chrono::milliseconds> waits;
  bool closed = false;
};

TEST_F(ServiceTest, AtRestTheWatchLoopWaitsUntilAChangeOrStop) {
  auto quiet = std::make_shared<QuietWatcher>();
  // The service owns and frees the watcher it is given. This thin handle forwards to the shared
  // QuietWatcher, which therefore outlives the service's copy and can be inspected after Stop.
  struct Handle final : platform::FolderWatcher {
    std::shared_ptr<QuietWatcher> w;
    Status Add(const std::string& f) override { return w->Add(f); }
    Result<std::optional<platform::FolderEvent>> Next(std::chrono::milliseconds t) override { return w->Next(t); }
    Status Close() override { return w->Close(); }
  };
  platform.makeFolderWatcher = [quiet]() -> Result<std::unique_ptr<platform::FolderWatcher>> {
    auto h = std::make_unique<Handle>();
    h->w = quiet;
    return std::unique_ptr<platform::FolderWatcher>(std::move(h));
  };
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  {
    // The block releases this lock before Stop is called. Close needs the same mutex, so holding
    // it any longer would deadlock.
    std::unique_lock lock(quiet->mu);
    ASSERT_TRUE(quiet->cv.wait_for(lock, 5s, [&] { return !quiet->waits.empty(); }));
    // No waking up to look around: only a change or Stop ends the wait.
    EXPECT_GE(quiet->waits.front(), std::chrono::minutes(1));
  }
  EXPECT_TRUE(service->Stop().ok());  // returns: Stop ended the wait
  std::lock_guard lock(quiet->mu);
  EXPECT_TRUE(quiet->closed);
  // A single wait for the whole run also shows that the loop ended on the error from Next instead
  // of calling it again.
  EXPECT_EQ(quiet->waits.size(), 1u);
}

TEST_F(ServiceTest, StopWaitsForTheRefreshADeletionStarted) {
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  icons->delay = 150ms;  // the moved file's icon is new: the rescan is slow
  ASSERT_TRUE(service->Delete(desktop + "/a.txt").ok());
  ASSERT_TRUE(service->Stop().ok());
  size_t n = callCount();
  // Twice the icon delay, which gives a rescan left behind time to reach the callback and be
  // counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(callCount(), n) << "a callback arrived after Stop returned";
}

// The rescan is started by the deletion itself, as the script holds no events. It may finish after
// Delete returns, so the test waits for the second call.
TEST_F(ServiceTest, DeleteTrashesAListedItemAndRescans) {
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  std::string a = desktop + "/a.txt";
  ASSERT_TRUE(service->Delete(a).ok());
  ASSERT_TRUE(waitForCalls(2));
  std::lock_guard lock(mu);
  EXPECT_FALSE(lists(calls[1].snapshot, a));
  EXPECT_EQ(ops->trashed, std::vector<std::string>{a});
}

TEST_F(ServiceTest, DeleteRefusals) {
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  EXPECT_EQ(service->Delete("   ").message(), "delete desktop item: empty path");
  Status outside = service->Delete(tmp / "elsewhere.txt");
  EXPECT_FALSE(outside.ok());
  // The path is not trimmed to find a match: with its trailing space it names no listed item.
  EXPECT_EQ(service->Delete(desktop + "/a.txt ").ok(), false);  // not exactly an item
  EXPECT_TRUE(ops->trashed.empty());

  ops->trashError = "g_file_trash failed: Unable to find or create trash directory";
  Status failed = service->Delete(desktop + "/a.txt");
  // The error from the file operation comes back word for word, without a prefix of the service's
  // own.
  EXPECT_EQ(failed.message(), ops->trashError);
  EXPECT_TRUE(std::filesystem::exists(desktop + "/a.txt"));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(callCount(), 1u);  // no rescan after a failure
}

// Opening needs a listed path, and a ".desktop" launcher must also be executable. With mode 0644
// the launcher is refused before the file operations are reached, so nothing is recorded as
// opened.
TEST_F(ServiceTest, OpenOnlyListedItemsAndTrustedLaunchers) {
  std::string launcher = desktop + "/tool.desktop";
  writeFile(launcher, "[Desktop Entry]\nType=Application\nName=Tool\nExec=sh\n");
  ::chmod(launcher.c_str(), 0644);
  platform.shortcuts = nullptr;
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  EXPECT_FALSE(service->Open(tmp / "elsewhere.txt").ok());
  Status untrusted = service->Open(launcher);
  EXPECT_FALSE(untrusted.ok());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the reason after it free.
  EXPECT_EQ(untrusted.message().rfind("open path failed:", 0), 0u);
  EXPECT_TRUE(ops->opened.empty());
#ifdef _WIN32
  // No mode bit marks a launcher trusted here: it stays refused.
  EXPECT_FALSE(service->Open(launcher).ok());
  EXPECT_TRUE(service->Open(desktop + "/b.txt").ok());
  EXPECT_EQ(ops->opened, (std::vector<std::string>{desktop + "/b.txt"}));
#else
  ::chmod(launcher.c_str(), 0755);
  // No rescan happened since the mode changed, so the permission is read when the item is opened
  // and not taken from the last scan.
  EXPECT_TRUE(service->Open(launcher).ok());
  EXPECT_TRUE(service->Open(desktop + "/b.txt").ok());
  EXPECT_EQ(ops->opened, (std::vector<std::string>{launcher, desktop + "/b.txt"}));
#endif
}

// A path outside the list, one with an extra space and an empty one are all refused before the
// file manager is asked.
TEST_F(ServiceTest, ShowInFolderOnlyForListedItems) {
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  for (const std::string path : {tmp / "elsewhere.txt", desktop + "/b.txt ", std::string()})
    EXPECT_FALSE(service->ShowInFolder(path).ok()) << path;
  EXPECT_TRUE(ops->shown.empty());
  EXPECT_TRUE(service->ShowInFolder(desktop + "/b.txt").ok());
  EXPECT_EQ(ops->shown, std::vector<std::string>{desktop + "/b.txt"});
}

TEST_F(ServiceTest, OverlappingRefreshesNeverPublishAnOlderScan) {
  service = NewService(platform, folders);
  (void)service->Start(recorder());
  std::vector<std::thread> threads;
  // The threads capture locals by reference, so they must be joined before the test reads the
  // result or returns.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { (void)service->refresh(""); });
  for (auto& t : threads) t.join();
  Snapshot s = service->Snapshot();
  EXPECT_EQ(s.Items.size(), 2u);
  std::lock_guard lock(mu);
  // An upper bound, not an exact count: one call from Start and at most one from each of the four
  // refreshes, as a scan overtaken by a newer one may go unpublished.
  EXPECT_LE(calls.size(), 5u);
}

}  // namespace
}  // namespace calventa::desktop
