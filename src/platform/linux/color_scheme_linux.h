// The desktop's light or dark preference, for the page's "system" theme.
// WebKitGTK answers the page's prefers-color-scheme query from GTK's
// gtk-application-prefer-dark-theme, so following the desktop means keeping
// that property equal to the desktop's choice, live.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace calventa::platform {

enum class ColorScheme { NoPreference, Dark, Light };

// org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light.
ColorScheme colorSchemeFromPortal(uint32_t value);
// org.gnome.desktop.interface color-scheme: "default", "prefer-dark", "prefer-light".
ColorScheme colorSchemeFromGSettings(std::string_view value);
// Themes ship their dark variant under a name with "dark" in it (Adwaita-dark).
bool themeNameIsDark(std::string_view name);

// The first source with a preference wins: the portal, then GSettings, then
// the GTK theme's name.
bool desktopPrefersDark(std::optional<ColorScheme> portal, std::optional<ColorScheme> gsettings,
                        std::string_view themeName);

// Starts following the desktop (GTK must be initialised; main thread). The
// portal is asked without blocking start-up; until it answers, or where none
// runs, GSettings and the theme name decide.
void FollowDesktopColorScheme();

}  // namespace calventa::platform
