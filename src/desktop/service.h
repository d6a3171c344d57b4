// The desktop inventory service: scans, watches, opens and trashes items.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/result.h"
#include "desktop/item.h"
#include "platform/platform.h"

namespace calventa::desktop {

class Service {
 public:
  using OnChange = std::function<void(const Snapshot&)>;

  explicit Service(const platform::Platform& platform);
  ~Service();

  // Starts watching and scans once; the error is information only.
  std::pair<desktop::Snapshot, Status> Start(OnChange onChange);
  Status Stop();
  desktop::Snapshot Snapshot() const;
  Status Open(const std::string& path);
  Status Delete(const std::string& path);
  // Whether path is exactly the path of an item of the current snapshot.
  bool HasItem(const std::string& path) const;

 private:
  platform::Platform platform_;
  OnChange onChange_;
  mutable std::shared_mutex mu_;
  desktop::Snapshot snapshot_;
};

std::unique_ptr<Service> NewService(const platform::Platform& platform);

}  // namespace calventa::desktop
