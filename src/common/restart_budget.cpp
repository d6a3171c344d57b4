#include "common/restart_budget.h"

namespace calventa {

bool RestartBudget::allowRestart(time_point now) {
  while (!restarts_.empty() && now - restarts_.front() >= window_) restarts_.pop_front();
  if (restarts_.size() >= limit_) return false;
  restarts_.push_back(now);
  return true;
}

}  // namespace calventa
