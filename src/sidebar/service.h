// The sidebar refresh service: weather and news, cached on disk, refreshed
// at start, periodically and on demand, each new snapshot handed to a
// callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "common/result.h"
#include "common/ticker.h"
#include "sidebar/config.h"
#include "sidebar/http.h"
#include "sidebar/types.h"

namespace calventa::sidebar {

class Service {
 public:
  using OnChange = std::function<void(const sidebar::Snapshot&)>;

  explicit Service(ServiceConfig config);
  // Stops and joins: no task of the service outlives it.
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Shows the cached snapshot, starts the periodic loop and the first
  // refresh; returns the snapshot to show now. Called once.
  sidebar::Snapshot Start(const Settings& settings, OnChange onChange);
  // Ends the loop, aborts a transfer in flight and joins every task of the
  // service; later refresh requests are ignored. Safe to call more than once.
  void Stop();
  bool Stopped() const;
  // True from a refresh request until its task has announced the result.
  bool Refreshing() const;
  sidebar::Snapshot Snapshot() const;
  Settings CurrentSettings() const;
  void UpdateSettings(const Settings& settings);
  // Starts a refresh in a new task and returns at once; dropped while one
  // runs.
  void RefreshNow();

  // The HTTP helper of the feeds, with the service's client.
  Result<std::string> get(const std::string& url) const;
  sidebar::Snapshot loadCache() const;
  Status persistCache(const sidebar::Snapshot& s) const;

 private:
  void runRefreshTask();
  // One pass: loading announced, weather then news fetched, merged, cached,
  // announced; nothing is merged once the service stopped.
  void refreshOnce();

  const ServiceConfig config_;
  std::shared_ptr<Canceller> canceller_;
  HttpClient client_;

  mutable std::shared_mutex mu_;  // guards everything below
  Settings settings_;
  uint64_t settingsGeneration_ = 0;
  sidebar::Snapshot snapshot_;
  OnChange onChange_;
  bool started_ = false;
  bool stopped_ = false;
  bool refreshing_ = false;
  std::thread refreshThread_;

  PeriodicTask loop_;
  std::mutex loopMu_;  // serialises starting and stopping the loop
};

}  // namespace calventa::sidebar
