#include "app/sidebar_endpoints.h"

#include <regex>

namespace calventa::app {

bool isLoopbackHttpBase(const std::string& base) {
  static const std::regex pattern(R"(^http://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?$)");
  return std::regex_match(base, pattern);
}

std::string applySidebarTestBase(sidebar::ServiceConfig& config, const Environment& env) {
  auto raw = env.get(kSidebarTestBaseVariable);
  if (!raw || raw->empty()) return {};
  std::string base = *raw;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!isLoopbackHttpBase(base))
    return std::string(kSidebarTestBaseVariable) + " ignored: only http://127.0.0.1, localhost or [::1] is accepted";
  config.geocodingBase = base;
  config.forecastBase = base;
  config.bbcBase = base;
  config.techcrunchBase = base;
  return {};
}

}  // namespace calventa::app
