/*
 * Turns a key combination into a system-wide hotkey and calls a callback when it is pressed.
 * Registration without a window is tied to the registering thread, so a runtime starts a thread
 * that registers, runs the message loop and unregisters. start() waits for that thread's verdict,
 * and Stop() ends the loop and joins. A probe registers and releases the combination on a
 * short-lived thread. The manager is given both functions, one to start a runtime and one to
 * probe.
 */
#include "platform/windows/hotkey_windows.h"

#include <windows.h>

#include <future>
#include <thread>

#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

constexpr int kLiveId = 0x5050;
constexpr int kProbeId = 0x5051;
constexpr const char* kInUse = "global hotkey is already in use by another application";

struct KeyName {
  const char* name;
  unsigned vk;
};

// Names must match exactly, including case.
constexpr KeyName kNamedKeys[] = {
    {"Space", VK_SPACE},   {"Enter", VK_RETURN},    {"Tab", VK_TAB},     {"Backspace", VK_BACK},
    {"Insert", VK_INSERT}, {"Delete", VK_DELETE},   {"Home", VK_HOME},   {"End", VK_END},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},   {"Up", VK_UP},       {"Down", VK_DOWN},
    {"Left", VK_LEFT},     {"Right", VK_RIGHT},
};

// The registration on the calling thread, whose queue then gets WM_HOTKEY.
Status registerOnThisThread(const HotkeyCombo& combo, int id) {
  unsigned vk = VirtualKeyForKeyName(combo.key);
  if (vk == 0) return errorf("unsupported global hotkey key \"%s\"", combo.key.c_str());
  if (!RegisterHotKey(nullptr, id, HotkeyModifierFlags(combo.modifiers), vk)) {
    DWORD code = GetLastError();
    // A failure that leaves no error code is reported as a combination in use too.
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED || code == 0) return Error(kInUse);
    return Error("register global hotkey: " + win::errorText(code));
  }
  return Status::Ok();
}

class WindowsHotkeyRuntime final : public HotkeyRuntime {
 public:
  ~WindowsHotkeyRuntime() override { Stop(); }

  Status start(const HotkeyCombo& combo, std::function<void()> onPress) {
    std::promise<Status> started;
    auto result = started.get_future();
    thread_ = std::thread([this, combo, onPress = std::move(onPress), &started] {
      MSG msg;
      // Gives the thread its queue before anyone posts to it.
      PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      Status registered = registerOnThisThread(combo, kLiveId);
      if (!registered.ok()) {
        started.set_value(registered);
        return;
      }
      // Set before the promise is fulfilled, so once start() has returned, Stop() sees the right
      // thread id.
      threadId_ = GetCurrentThreadId();
      started.set_value(Status::Ok());
      // GetMessageW gives 0 for WM_QUIT and -1 on error; both end the loop. onPress runs on this
      // thread, so a slow callback delays later presses and Stop(). It must not call Stop()
      // itself, as the thread would be joining itself.
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_HOTKEY && msg.wParam == kLiveId) onPress();
      }
      UnregisterHotKey(nullptr, kLiveId);
    });
    Status status = result.get();
    // The thread has already left its lambda; joining makes it non-joinable, so Stop() then does
    // nothing.
    if (!status.ok()) thread_.join();
    return status;
  }

  void Stop() override {
    if (!thread_.joinable()) return;
    // WM_QUIT posted to a thread queue is never lost, unlike a window's.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
};

}  // namespace

unsigned VirtualKeyForKeyName(const std::string& key) {
  // For these characters the virtual key equals the ASCII code: "K" is 0x4B.
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
    return static_cast<unsigned char>(key[0]);
  // F1 to F24 without leading zeros: "F12" gives VK_F1 + 11, while "F25" and "F05" give 0. A lone
  // "F" was taken as a letter above.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] != '0') {
    int n = 0;
    for (size_t i = 1; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return 0;
      n = n * 10 + (key[i] - '0');
    }
    return n >= 1 && n <= 24 ? VK_F1 + static_cast<unsigned>(n - 1) : 0;
  }
  for (const auto& k : kNamedKeys)
    if (key == k.name) return k.vk;
  return 0;
}

unsigned HotkeyModifierFlags(const HotkeyModifiers& m) {
  // MOD_NOREPEAT makes a held key count as one press.
  return (m.ctrl ? MOD_CONTROL : 0) | (m.alt ? MOD_ALT : 0) | (m.shift ? MOD_SHIFT : 0) | MOD_NOREPEAT;
}

Result<std::unique_ptr<HotkeyRuntime>> StartWindowsHotkeyRuntime(const HotkeyCombo& combo,
                                                                 std::function<void()> onPress) {
  auto runtime = std::make_unique<WindowsHotkeyRuntime>();
  Status started = runtime->start(combo, std::move(onPress));
  if (!started.ok()) return started.error();
  return std::unique_ptr<HotkeyRuntime>(std::move(runtime));
}

Status ProbeWindowsHotkey(const HotkeyCombo& combo) {
  // A thread of its own, so no press of the probe lands in a caller's queue.
  Status result;
  // Joined at once, so capturing result and combo by reference holds. Success only says the
  // combination was free at that moment.
  std::thread([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    result = registerOnThisThread(combo, kProbeId);
    if (result.ok()) UnregisterHotKey(nullptr, kProbeId);
  }).join();
  return result;
}

std::shared_ptr<GlobalHotkeyBackend> MakeWindowsHotkey() {
  return std::make_shared<GlobalHotkeyManager>(StartWindowsHotkeyRuntime, ProbeWindowsHotkey);
}

}  // namespace calventa::platform
