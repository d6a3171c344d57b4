#include "platform/linux/desktop_icons_linux.h"

#include <cstdlib>

#include "common/strings.h"
#include "platform/linux/desktop_icons_backends.h"

namespace calventa::platform {

namespace {

// Looked up on every use: the desktop may have restarted or changed meanwhile.
Result<std::unique_ptr<DesktopIcons>> currentBackend() {
  const char* current = std::getenv("XDG_CURRENT_DESKTOP");
  std::string kind = DesktopIconsBackendFor(current ? current : "");
  if (kind.empty()) {
    const char* session = std::getenv("DESKTOP_SESSION");
    kind = DesktopIconsBackendFor(session ? session : "");
  }
  std::unique_ptr<DesktopIcons> backend;
  if (kind == "xfce") {
    backend = NewXfconfDesktopIcons();
  } else if (kind == "gnome") {
    backend = NewGnomeExtensionDesktopIcons();
    if (!backend) backend = NewGSettingsDesktopIcons("org.gnome.desktop.background", "show-desktop-icons");
  } else if (kind == "mate") {
    backend = NewGSettingsDesktopIcons("org.mate.background", "show-desktop-icons");
  } else if (kind == "cinnamon") {
    // Nemo 4 and later ignore show-desktop-icons (deprecated, still in the
    // schema) and follow desktop-layout.
    backend = NewGSettingsDesktopIcons("org.nemo.desktop", "desktop-layout");
    if (!backend) backend = NewGSettingsDesktopIcons("org.nemo.desktop", "show-desktop-icons");
  } else if (kind == "lxde" || kind == "lxqt") {
    backend = NewPcmanfmDesktopIcons(kind == "lxqt");
  }
  if (kind.empty()) return Error(kDesktopIconsUnsupported);
  if (!backend) return Error(kDesktopIconsNotFound);
  return backend;
}

class LinuxDesktopIcons final : public DesktopIcons {
 public:
  Result<bool> Visible() override {
    auto b = currentBackend();
    if (!b) return b.error();
    return (*b)->Visible();
  }
  Status SetVisible(bool visible) override {
    auto b = currentBackend();
    if (!b) return b.error();
    return (*b)->SetVisible(visible);
  }
  Result<std::string> CurrentSetting() override {
    auto b = currentBackend();
    if (!b) return b.error();
    return (*b)->CurrentSetting();
  }
  // By the backend the setting names, wherever it came from.
  Status RestoreSetting(const std::string& setting) override {
    return RestoreDesktopIconSetting(nlohmann::json::parse(setting, nullptr, false));
  }
};

}  // namespace

std::string DesktopIconsBackendFor(const std::string& desktops) {
  for (const std::string& raw : splitString(desktops, ':')) {
    std::string name = toLowerAscii(trimSpace(raw));
    if (name == "xfce" || name == "xubuntu") return "xfce";
    if (name == "gnome" || name == "ubuntu" || name == "unity" || name == "gnome-classic" ||
        name == "gnome-flashback" || name == "pop")
      return "gnome";
    if (name == "mate") return "mate";
    if (name == "x-cinnamon" || name == "cinnamon") return "cinnamon";
    if (name == "lxde") return "lxde";
    if (name == "lxqt") return "lxqt";
  }
  return "";
}

Status RestoreDesktopIconSetting(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("backend") || !j["backend"].is_string())
    return Error("malformed desktop icon setting");
  std::string backend = j["backend"];
  if (backend == "xfconf") return RestoreXfconfSetting(j);
  if (backend == "gsettings") return RestoreGSettingsSetting(j);
  if (backend == "gnome-shell-extension") return RestoreGnomeExtensionSetting(j);
  if (backend == "pcmanfm") return RestorePcmanfmSetting(j);
  return errorf("unknown desktop icon backend %s", quote(backend).c_str());
}

std::shared_ptr<DesktopIcons> NewLinuxDesktopIcons() { return std::make_shared<LinuxDesktopIcons>(); }

}  // namespace calventa::platform
