#include "desktop/service.h"

namespace calventa::desktop {

Service::Service(const platform::Platform& platform) : platform_(platform) {}
Service::~Service() { (void)Stop(); }

std::unique_ptr<Service> NewService(const platform::Platform& platform) {
  return std::make_unique<Service>(platform);
}

std::pair<Snapshot, Status> Service::Start(OnChange onChange) {
  onChange_ = std::move(onChange);
  return {Snapshot(), Error("desktop inventory: scanning is not available yet")};
}

Status Service::Stop() { return Status::Ok(); }

Snapshot Service::Snapshot() const {
  std::shared_lock lock(mu_);
  return snapshot_;
}

bool Service::HasItem(const std::string& path) const {
  std::shared_lock lock(mu_);
  for (const auto& item : snapshot_.Items)
    if (item.Path == path) return true;
  return false;
}

Status Service::Open(const std::string& path) {
  if (!platform_.fileOps) return Error("open path failed: no file operations");
  return platform_.fileOps->OpenPath(path);
}

Status Service::Delete(const std::string& path) {
  if (!platform_.fileOps) return Error("delete path failed: no file operations");
  return platform_.fileOps->MoveToTrash(path);
}

}  // namespace calventa::desktop
