// Which desktop setting decides light or dark for the "system" theme.
#include "platform/linux/color_scheme_linux.h"

#include <gtest/gtest.h>

using namespace calventa::platform;

namespace {

TEST(ColorScheme, SourceValues) {
  EXPECT_EQ(colorSchemeFromPortal(0), ColorScheme::NoPreference);
  EXPECT_EQ(colorSchemeFromPortal(1), ColorScheme::Dark);
  EXPECT_EQ(colorSchemeFromPortal(2), ColorScheme::Light);
  EXPECT_EQ(colorSchemeFromPortal(7), ColorScheme::NoPreference);
  EXPECT_EQ(colorSchemeFromGSettings("prefer-dark"), ColorScheme::Dark);
  EXPECT_EQ(colorSchemeFromGSettings("prefer-light"), ColorScheme::Light);
  EXPECT_EQ(colorSchemeFromGSettings("default"), ColorScheme::NoPreference);
  EXPECT_TRUE(themeNameIsDark("Adwaita-dark"));
  EXPECT_TRUE(themeNameIsDark("Arc-Dark"));
  EXPECT_FALSE(themeNameIsDark("Adwaita"));
  EXPECT_FALSE(themeNameIsDark(""));
}

TEST(ColorScheme, FirstSourceWithAPreferenceWins) {
  const auto none = ColorScheme::NoPreference, dark = ColorScheme::Dark, light = ColorScheme::Light;
  struct Case {
    std::optional<ColorScheme> portal, gsettings;
    const char* theme;
    bool dark;
  } cases[] = {
      {dark, light, "Adwaita", true},          // the portal speaks first
      {light, dark, "Adwaita-dark", false},
      {none, dark, "Adwaita", true},           // no preference: GSettings
      {std::nullopt, light, "Adwaita-dark", false},
      {std::nullopt, none, "Adwaita-dark", true},  // neither: the theme's name
      {std::nullopt, std::nullopt, "Adwaita", false},
      {none, none, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopPrefersDark(c.portal, c.gsettings, c.theme), c.dark) << c.theme;
}

}  // namespace
