// The desktop managers whose icons we can switch off, one backend each. A
// backend's setting text is a JSON object naming the backend, so a later
// process can put it back whatever desktop it finds itself on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "platform/desktop_icons.h"

namespace calventa::platform {

inline constexpr const char* kDesktopIconsNotFound = "could not locate the desktop icon window";
// A desktop without a switch we know (KDE Plasma, an unnamed one): nothing to pretend.
inline constexpr const char* kDesktopIconsUnsupported = "not supported on this desktop";

// Xfce: xfdesktop's style in the xfce4-desktop channel, over xfconf's D-Bus interface.
std::unique_ptr<DesktopIcons> NewXfconfDesktopIcons();
// A boolean GSettings key (MATE, Cinnamon, the old GNOME file-manager
// desktop), or Nemo's layout text; null when the schema or key is missing.
std::unique_ptr<DesktopIcons> NewGSettingsDesktopIcons(const std::string& schema, const std::string& key);
// GNOME's desktop-icons extension through the shell's extension interface;
// null when none of the known extensions is installed.
std::unique_ptr<DesktopIcons> NewGnomeExtensionDesktopIcons();
// pcmanfm (LXDE) or pcmanfm-qt (LXQt): shown while it draws the desktop;
// turned on again as the session ran it (profile kept), started if it ended.
std::unique_ptr<DesktopIcons> NewPcmanfmDesktopIcons(bool qt);

// The --profile (-p) a pcmanfm command line names, when it is a plain name
// (nothing an option or a path could hide in); empty otherwise.
std::string PcmanfmProfileOf(const std::vector<std::string>& argv);

// GSettings as the backends use it: whether the schema is installed with the
// key; a value as text; a write (value floating or not) or a reset back to
// the default, each read back fresh before it counts as done.
bool GSettingsKeyAvailable(const std::string& schema, const std::string& key);
std::string GVariantText(GVariant* v);
Status WriteGSettingsKey(const std::string& schema, const std::string& key, GVariant* value);
Status ResetGSettingsKey(const std::string& schema, const std::string& key);

// Puts back a setting any of the backends above gave.
Status RestoreDesktopIconSetting(const nlohmann::json& setting);
Status RestoreXfconfSetting(const nlohmann::json& setting);
Status RestoreGSettingsSetting(const nlohmann::json& setting);
Status RestoreGnomeExtensionSetting(const nlohmann::json& setting);
Status RestorePcmanfmSetting(const nlohmann::json& setting);

}  // namespace calventa::platform
