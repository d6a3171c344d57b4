// Tests run the real shell against a feed server on this machine:
// CALVENTA_SIDEBAR_TEST_BASE=http://127.0.0.1:PORT sends the weather and news
// requests there instead of the public services. Only loopback addresses are
// taken, so the variable cannot send a user's requests to another host.
#pragma once

#include <string>

#include "common/environment.h"
#include "sidebar/config.h"

namespace calventa::app {

inline constexpr const char* kSidebarTestBaseVariable = "CALVENTA_SIDEBAR_TEST_BASE";

// True for http://127.0.0.1[:port], http://localhost[:port], http://[::1][:port].
bool isLoopbackHttpBase(const std::string& base);

// Points config at the test server when the variable holds a loopback base.
// Returns a warning for a value that was refused, else empty.
std::string applySidebarTestBase(sidebar::ServiceConfig& config, const Environment& env);

}  // namespace calventa::app
