#include "platform/linux/input_method_linux.h"

#include <gtest/gtest.h>

namespace calventa::platform {
namespace {

TEST(InputMethodModuleFor, LeavesANamedMethodAloneAndOtherwiseAvoidsXim) {
  struct Case {
    const char* env;
    const char* setting;
    const char* xmodifiers;
    const char* expected;
  };
  const Case cases[] = {
      // Nothing named: GTK would pick XIM by locale.
      {"", "", "", "gtk-im-context-simple"},
      {"  ", "", "", "gtk-im-context-simple"},
      {"", "", "@im=none", "gtk-im-context-simple"},
      {"", "", "@im= none ", "gtk-im-context-simple"},
      {"", "", "@im=", "gtk-im-context-simple"},
      {"", "", "@foo=bar", "gtk-im-context-simple"},
      // Named by the user or the desktop: kept.
      {"ibus", "", "", ""},
      {"xim", "", "", ""},
      {"", "fcitx", "", ""},
      {"", "", "@im=fcitx", ""},
      {"", "", "@im=ibus@other=x", ""},
      {"fcitx", "ibus", "@im=fcitx", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputMethodModuleFor(c.env, c.setting, c.xmodifiers), c.expected)
        << "GTK_IM_MODULE='" << c.env << "' setting='" << c.setting << "' XMODIFIERS='" << c.xmodifiers << "'";
  }
}

}  // namespace
}  // namespace calventa::platform
