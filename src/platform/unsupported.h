// Implementations for concerns a backend does not provide (yet): every
// operation answers a clear "not supported" error, never a silent success.
#pragma once

#include <string>

#include "platform/platform.h"

namespace calventa::platform {

inline Error notSupported(const std::string& what) {
  return Error(what + ": not supported on this platform yet");
}

class UnsupportedPlacement final : public WindowPlacement {
 public:
  Result<double> CurrentWindowScale() override { return notSupported("window scale"); }
  Result<Point> CursorPosition() override { return notSupported("cursor position"); }
  Result<Rect> CurrentProcessWindowRect() override { return notSupported("window bounds"); }
  Status RefreshCurrentWindow() override { return notSupported("window repaint"); }
  Status ApplyCurrentWindowBounds(const Rect&) override { return notSupported("window bounds"); }
  Status ApplyCurrentWindowRectRegion(int64_t, int64_t) override {
    return notSupported("window regions");
  }
  Status ApplyCurrentWindowEllipseRegion(int64_t, int64_t, int64_t, int64_t) override {
    return notSupported("window regions");
  }
  Result<Rect> WorkAreaForRect(const Rect&) override { return notSupported("work areas"); }
  Status ConfigureAsToolWindow() override { return notSupported("tool window style"); }
  Status ApplyWindowIcon() override { return notSupported("window icon"); }
};

class UnsupportedPointerMotion final : public PointerMotion {
 public:
  Status Start(std::function<void()>) override { return notSupported("pointer motion notices"); }
  void Stop() override {}
};

class UnsupportedDesktopIcons final : public DesktopIcons {
 public:
  Result<bool> Visible() override { return notSupported("desktop icons"); }
  Status SetVisible(bool) override { return notSupported("desktop icons"); }
};

class UnsupportedHotkey final : public GlobalHotkeyBackend {
 public:
  Status Register(const HotkeyChord&, std::shared_ptr<GlobalHotkeyQueue>) override {
    return notSupported("global hotkey");
  }
  Status CanRegister(const HotkeyChord&) override { return notSupported("global hotkey"); }
  Status Unregister() override { return Status::Ok(); }
};

class UnsupportedTray final : public TrayIcon {
 public:
  Status Start(const std::string&, std::shared_ptr<TrayQueue>) override {
    return notSupported("tray icon");
  }
  Status Stop() override { return Status::Ok(); }
};

class UnsupportedFileIcons final : public FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string&, bool) override {
    return notSupported("file icons");
  }
};

class UnsupportedShortcuts final : public ShortcutReader {
 public:
  Result<ShortcutMetadata> ResolveShortcutMetadata(const std::string&) override {
    return notSupported("shortcut metadata");
  }
};

class UnsupportedFileOperations final : public FileOperations {
 public:
  Status OpenPath(const std::string&) override { return notSupported("opening files"); }
  Status ShowInFolder(const std::string&) override { return notSupported("showing files in their folder"); }
  Status MoveToTrash(const std::string&) override { return notSupported("moving to the trash"); }
};

class UnsupportedAutostart final : public Autostart {
 public:
  Result<bool> IsAutoStartEnabled(const std::string&) override { return notSupported("autostart"); }
  Status SetAutoStartEnabled(const std::string&, const std::string&, bool) override {
    return notSupported("autostart");
  }
};

}  // namespace calventa::platform
