// The sidebar refresh service: weather and news, cached on disk, refreshed
// at start, periodically and on demand.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "common/result.h"
#include "sidebar/types.h"

namespace calventa::sidebar {

struct ServiceConfig {
  std::chrono::milliseconds httpTimeout{12000};
  std::string cachePath;
  std::string locale;
  std::chrono::milliseconds refreshInterval{15 * 60 * 1000};
};

class Service {
 public:
  using OnChange = std::function<void(const sidebar::Snapshot&)>;

  explicit Service(ServiceConfig config);
  ~Service();

  sidebar::Snapshot Start(const Settings& settings, OnChange onChange);
  // Closes the stop signal (once) and joins every task of the service.
  void Stop();
  bool Stopped() const;
  sidebar::Snapshot Snapshot() const;
  void UpdateSettings(const Settings& settings);
  void RefreshNow();

 private:
  ServiceConfig config_;
  mutable std::mutex mu_;
  sidebar::Snapshot snapshot_;
  bool stopped_ = false;
};

}  // namespace calventa::sidebar
