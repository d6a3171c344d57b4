/*
 * Keeps one snapshot of weather and news current while the service runs. Start shows what the
 * cache file holds and begins the periodic loop; the loop, callers and settings changes meet in
 * RefreshNow, which lets one refresh task run at a time. The task fetches without holding mu_,
 * merges under it, writes the cache and hands a copy to the callback. Stop sets stopped_, cancels
 * the transfers, ends the loop and joins the task, in that order.
 */
#include "sidebar/service.h"

#include <filesystem>
#include <system_error>

#include "common/debug_log.h"
#include "common/file_io.h"
#include "common/strings.h"
#include "common/thread_reaper.h"
#include "sidebar/news.h"
#include "sidebar/weather.h"

namespace calventa::sidebar {

namespace {

// What loadCache reads; persistCache never writes more.
constexpr size_t kCacheLimit = kLargeFileLimit;

ServiceConfig trimmedConfig(ServiceConfig c) {
  c.locale = trimSpace(c.locale);
  return c;
}

}  // namespace

Service::Service(ServiceConfig config)
    : config_(trimmedConfig(std::move(config))),
      canceller_(std::make_shared<Canceller>()),
      client_(config_.httpTimeout, canceller_) {}

Service::~Service() {
  Stop();
  // Only when the last owner let go from inside a callback of the refresh
  // task itself; that task cannot join itself, so the joiner does.
  if (refreshThread_.joinable()) joinLater(std::move(refreshThread_));
}

// The cache is read before mu_ is taken, so slow disk access blocks no reader. A second call, or
// one after Stop, changes nothing and gets the current snapshot.
sidebar::Snapshot Service::Start(const Settings& settings, OnChange onChange) {
  Settings normalized = NormalizeSettings(config_.locale, settings);
  sidebar::Snapshot cached = loadCache();
  sidebar::Snapshot copy;
  {
    std::unique_lock lock(mu_);
    if (started_ || stopped_) return snapshot_;
    started_ = true;
    settings_ = std::move(normalized);
    ++settingsGeneration_;
    onChange_ = std::move(onChange);
    snapshot_ = std::move(cached);
    if (snapshot_.Weather.LocationLabel.empty())
      snapshot_.Weather.LocationLabel = formatLocationLabel(settings_.WeatherLocation);
    copy = snapshot_;
  }
  {
    std::lock_guard loopLock(loopMu_);
    // Stop sets stopped_ before it waits for loopMu_. So either this check sees the flag and no
    // loop starts, or the loop is started first and Stop then ends it.
    if (!Stopped()) loop_.start(config_.refreshInterval, [this] { RefreshNow(); });
  }
  RefreshNow();
  return copy;
}

void Service::Stop() {
  std::thread task;
  {
    std::unique_lock lock(mu_);
    stopped_ = true;
    // A callback of the refresh task may call Stop. A thread cannot join itself, so the handle
    // then stays in refreshThread_ for the destructor.
    if (refreshThread_.joinable() && refreshThread_.get_id() != std::this_thread::get_id())
      task = std::move(refreshThread_);
  }
  canceller_->cancel();
  {
    std::lock_guard loopLock(loopMu_);
    loop_.stop();
  }
  // Outside mu_: the task needs that lock for its last step, and a join with it held would never
  // end.
  if (task.joinable()) task.join();
}

bool Service::Stopped() const {
  std::shared_lock lock(mu_);
  return stopped_;
}

bool Service::Refreshing() const {
  std::shared_lock lock(mu_);
  return refreshing_;
}

sidebar::Snapshot Service::Snapshot() const {
  std::shared_lock lock(mu_);
  return snapshot_;
}

Settings Service::CurrentSettings() const {
  std::shared_lock lock(mu_);
  return settings_;
}

void Service::UpdateSettings(const Settings& settings) {
  Settings normalized = NormalizeSettings(config_.locale, settings);
  bool changed = false;
  sidebar::Snapshot copy;
  OnChange cb;
  {
    std::unique_lock lock(mu_);
    changed = !EqualSettings(settings_, normalized);
    if (changed) ++settingsGeneration_;
    settings_ = std::move(normalized);
    snapshot_.Weather.LocationLabel = formatLocationLabel(settings_.WeatherLocation);
    copy = snapshot_;
    // Copied under the lock and called after it, so the callback may ask the service for its state
    // without blocking itself.
    if (!stopped_) cb = onChange_;
  }
  if (cb) cb(copy);
  // While a refresh runs this call is dropped, but the raised generation makes that task do
  // another pass, so the new settings are not lost.
  if (changed) RefreshNow();
}

void Service::RefreshNow() {
  std::unique_lock lock(mu_);
  // The flag is taken here, not in the task, so two quick calls make one refresh.
  if (!started_ || stopped_ || refreshing_) return;
  refreshing_ = true;
  // A finished task: it cleared the flag in its last locked step.
  if (refreshThread_.joinable()) refreshThread_.join();
  try {
    refreshThread_ = std::thread([this] { runRefreshTask(); });
  } catch (const std::system_error&) {
    // No thread was made. Without this reset every later request would be dropped as a duplicate.
    refreshing_ = false;
  }
}

void Service::runRefreshTask() {
  for (;;) {
    uint64_t used;
    {
      std::shared_lock lock(mu_);
      used = settingsGeneration_;
    }
    refreshOnce();
    // The check and the clearing of the flag share one lock. A settings change comes either before
    // it and is seen here, or after it, and then its RefreshNow finds the flag clear.
    std::unique_lock lock(mu_);
    // Settings changed while this pass ran: one more pass for the new ones.
    if (!stopped_ && settingsGeneration_ != used) continue;
    refreshing_ = false;
    return;
  }
}

void Service::refreshOnce() {
  Settings settings;
  sidebar::Snapshot copy;
  OnChange cb;
  {
    std::unique_lock lock(mu_);
    if (stopped_) return;
    snapshot_.Weather.Loading = true;
    snapshot_.Weather.Error.clear();
    snapshot_.News.Loading = true;
    snapshot_.News.Error.clear();
    settings = settings_;
    copy = snapshot_;
    cb = onChange_;
  }
  if (cb) cb(copy);

  // No lock is held during the transfers, so readers and UpdateSettings go on working. The
  // settings copy keeps both fetches on the same settings.
  auto weather = fetchWeather(client_, config_, settings.WeatherLocation);
  auto news = fetchNews(client_, config_, settings.NewsCategories);

  {
    std::unique_lock lock(mu_);
    if (stopped_) {
      // The transfers were cut off: their errors are not news to anyone.
      snapshot_.Weather.Loading = false;
      snapshot_.News.Loading = false;
      return;
    }
    if (!weather) debugPrintf("sidebar: weather: %s", weather.message().c_str());
    if (weather) {
      snapshot_.Weather = std::move(*weather);
    } else {
      // A failed fetch keeps the last values and puts the error beside them; the label is set
      // again only while no weather has been ready.
      auto& w = snapshot_.Weather;
      w.Loading = false;
      if (!w.Ready) w.LocationLabel = formatLocationLabel(settings.WeatherLocation);
      w.Error = weather.message();
    }
    if (news) {
      snapshot_.News = std::move(*news);
    } else {
      snapshot_.News.Loading = false;
      snapshot_.News.Error = news.message();
    }
    copy = snapshot_;
    cb = onChange_;
  }
  if (Status st = persistCache(copy); !st) debugPrintf("sidebar: %s", st.message().c_str());
  if (cb) cb(copy);
}

Result<std::string> Service::get(const std::string& url) const { return client_.get(url); }

// Every failure ends in an empty snapshot, so an unreadable cache does not keep the service from
// starting.
sidebar::Snapshot Service::loadCache() const {
  std::string path = trimSpace(config_.cachePath);
  if (path.empty()) return {};
  ReadFailure why = ReadFailure::None;
  auto text = readRegularFile(path, kCacheLimit, &why);
  if (!text) {
    // A missing file is normal on a first start and is not logged.
    if (why != ReadFailure::NotFound) debugPrintf("sidebar cache not used: %s", text.message().c_str());
    return {};
  }
  auto j = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    debugPrintf("sidebar cache not used: %s is not valid JSON", path.c_str());
    return {};
  }
  auto s = SnapshotFromJson(j);
  if (!s) {
    debugPrintf("sidebar cache not used: %s: %s", path.c_str(), s.message().c_str());
    return {};
  }
  // A stored true would show a refresh that is not running.
  s->Weather.Loading = false;
  s->News.Loading = false;
  return std::move(*s);
}

Status Service::persistCache(const sidebar::Snapshot& s) const {
  std::string path = trimSpace(config_.cachePath);
  if (path.empty()) return Status::Ok();
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (!dir.empty()) {
    if (Status st = makeDirectories(dir, 0755); !st)
      return st.error().wrap("create cache folder");
  }

  std::string text;
  try {
    // Feed texts are made valid UTF-8 when read; replace guards the rest.
    text = nlohmann::ordered_json(s).dump(2, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    return errorf("encode sidebar cache: %s", e.what());
  }
  // A file the next start would refuse is worse than the one in place.
  if (text.size() > kCacheLimit)
    return errorf("sidebar cache not written: %s exceeds the %s a start reads",
                  formatByteSize(text.size()).c_str(), formatByteSize(kCacheLimit).c_str());
  if (Status st = writeFileAtomically(path, text, 0644); !st)
    return st.error().wrap("write sidebar cache");
  return Status::Ok();
}

}  // namespace calventa::sidebar
