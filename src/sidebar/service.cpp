#include "sidebar/service.h"

namespace calventa::sidebar {

Service::Service(ServiceConfig config) : config_(std::move(config)) {}
Service::~Service() { Stop(); }

Snapshot Service::Start(const Settings&, OnChange) { return Snapshot(); }

void Service::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
}

bool Service::Stopped() const {
  std::lock_guard lock(mu_);
  return stopped_;
}

Snapshot Service::Snapshot() const {
  std::lock_guard lock(mu_);
  return snapshot_;
}

void Service::UpdateSettings(const Settings&) {}
void Service::RefreshNow() {}

}  // namespace calventa::sidebar
