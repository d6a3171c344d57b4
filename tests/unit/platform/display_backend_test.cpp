#include "platform/linux/display_backend_linux.h"

#include <gtest/gtest.h>

namespace calventa::platform {
namespace {

struct Case {
  const char* backend;
  const char* display;
  bool ok;
  bool drop;
};

TEST(DisplayChoice, DrawsOnXOrSaysWhatIsMissing) {
  const Case cases[] = {
      {nullptr, ":0", true, false},
      {"", ":0", true, false},
      {"x11", ":0", true, false},
      {"wayland,x11", ":0", true, false},
      {"*", ":0", true, false},
      {"wayland", ":0", true, true},          // a Wayland session with XWayland
      {"wayland,broadway", ":1", true, true},
      {"x11wayland", ":0", true, true},       // names no backend at all
      {"wayland", nullptr, false, true},      // Wayland without XWayland
      {nullptr, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.backend ? c.backend : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
    auto choice = ChooseDisplay(c.backend, c.display);
    ASSERT_EQ(choice.ok(), c.ok) << choice.message();
    if (choice.ok()) {
      EXPECT_EQ(choice->dropBackendChoice, c.drop);
      EXPECT_EQ(choice->note.empty(), !c.drop);
    } else {
      EXPECT_NE(choice.message().find("DISPLAY is not set"), std::string::npos) << choice.message();
      EXPECT_NE(choice.message().find("XWayland"), std::string::npos) << choice.message();
    }
  }
}

}  // namespace
}  // namespace calventa::platform
