#include "app/sidebar_endpoints.h"

#include <gtest/gtest.h>

#include <map>

using namespace calventa;

namespace {

MapEnvironment env(std::map<std::string, std::string, std::less<>> values) {
  return MapEnvironment(std::move(values));
}

TEST(SidebarTestBase, UnsetKeepsThePublicServices) {
  sidebar::ServiceConfig config;
  EXPECT_EQ(app::applySidebarTestBase(config, env({})), "");
  EXPECT_EQ(config.bbcBase, sidebar::kDefaultBBCBase);
  EXPECT_EQ(config.geocodingBase, sidebar::kDefaultGeocodingBase);
}

TEST(SidebarTestBase, LoopbackPointsEveryServiceThere) {
  sidebar::ServiceConfig config;
  EXPECT_EQ(app::applySidebarTestBase(config, env({{"CALVENTA_SIDEBAR_TEST_BASE", "http://127.0.0.1:8123/"}})), "");
  for (const auto& base : {config.geocodingBase, config.forecastBase, config.bbcBase, config.techcrunchBase})
    EXPECT_EQ(base, "http://127.0.0.1:8123");
}

TEST(SidebarTestBase, OnlyLoopbackIsTaken) {
  const char* refused[] = {"http://example.com", "https://127.0.0.1:8", "http://127.0.0.1.evil.com",
                           "http://127.0.0.1:80@evil.com", "http://localhost:1/path", "file:///etc/passwd",
                           "http://10.0.0.1:80", "http://[::1]x"};
  for (const char* value : refused) {
    sidebar::ServiceConfig config;
    EXPECT_NE(app::applySidebarTestBase(config, env({{"CALVENTA_SIDEBAR_TEST_BASE", value}})), "") << value;
    EXPECT_EQ(config.bbcBase, sidebar::kDefaultBBCBase) << value;
  }
  for (const char* value : {"http://localhost:9", "http://[::1]:65535", "http://127.0.0.1"})
    EXPECT_TRUE(app::isLoopbackHttpBase(value)) << value;
}

}  // namespace
