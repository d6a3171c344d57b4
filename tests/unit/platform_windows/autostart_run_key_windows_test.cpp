// Autostart through a Run key of the test's own, read back with the
// registry API.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/autostart_run_key.h"

namespace calventa::platform {
namespace {

const wchar_t* kKey = L"Software\\CalventaTests\\Run";

std::wstring stored(const wchar_t* name) {
  wchar_t buf[1024];
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<none>";
  return buf;
}

class RunKey : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\CalventaTests"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\CalventaTests"); }
  std::unique_ptr<Autostart> autostart = NewRunKeyAutostart(kKey);
};

TEST_F(RunKey, OnAndOffWithAQuotedPath) {
  EXPECT_FALSE(autostart->IsAutoStartEnabled("Calventa").value());
  ASSERT_TRUE(autostart->SetAutoStartEnabled("Calventa", "C:\\Program Files\\Calventa\\calventa.exe", true).ok());
  EXPECT_TRUE(autostart->IsAutoStartEnabled("Calventa").value());
  EXPECT_EQ(stored(L"Calventa"), L"\"C:\\Program Files\\Calventa\\calventa.exe\"");

  // Switching on again rewrites the same entry; other entries stay.
  RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Other", REG_SZ, L"x", 4);
  ASSERT_TRUE(autostart->SetAutoStartEnabled("Calventa", "D:\\Ünïcode\\calventa.exe", true).ok());
  EXPECT_EQ(stored(L"Calventa"), L"\"D:\\Ünïcode\\calventa.exe\"");

  ASSERT_TRUE(autostart->SetAutoStartEnabled("Calventa", "", false).ok());
  EXPECT_FALSE(autostart->IsAutoStartEnabled("Calventa").value());
  EXPECT_EQ(stored(L"Calventa"), L"<none>");
  EXPECT_EQ(stored(L"Other"), L"x");
  // Off when already off is no error.
  EXPECT_TRUE(autostart->SetAutoStartEnabled("Calventa", "", false).ok());
}

TEST_F(RunKey, RefusesAPathThatCannotBeQuoted) {
  for (const char* bad : {"", "C:\\a\" --evil \"b.exe"}) {
    EXPECT_FALSE(autostart->SetAutoStartEnabled("Calventa", bad, true).ok()) << bad;
    EXPECT_FALSE(autostart->IsAutoStartEnabled("Calventa").value()) << bad;
  }
}

}  // namespace
}  // namespace calventa::platform
