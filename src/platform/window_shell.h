// The window shell and page host: one native window hosting the page.
// Every operation may be called from any thread; the backend marshals it to
// its UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/list_part.h"
#include "common/rect.h"
#include "common/result.h"

namespace calventa::platform {

enum class LogLevel { Debug, Info, Warning, Error };

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

struct ShellLaunchOptions {
  std::string title;
  std::string windowClass;  // X11 WM_CLASS, Win32 window class
  int width = 860;
  int height = 720;
  bool resizable = true;
  int minWidth = 0, minHeight = 0;
  int maxWidth = 0, maxHeight = 0;  // 0: no maximum
  bool frameless = true;
  bool startHidden = true;
  bool hideOnClose = false;
  bool alwaysOnTop = false;
  Rgba background{246, 249, 252, 0};
  bool transparent = true;
  double zoom = 1.0;
  LogLevel logThreshold = LogLevel::Error;
  bool reportParts = false;  // tests: the page reports each part it rebuilt
};

class WindowShell;

// The controller side of the shell: the five life-cycle hooks (start-up,
// page ready, page reloaded, before close, shut-down) and the methods bound
// to the page.
class ShellClient {
 public:
  virtual ~ShellClient() = default;
  virtual void startup(WindowShell& shell) = 0;
  virtual void domReady(WindowShell& shell) = 0;
  // The page loaded again after the first time (its web process ended and
  // was restarted): it holds no state until it is sent one.
  virtual void pageReloaded(WindowShell& shell) { (void)shell; }
  // True cancels the close and keeps the application running.
  virtual bool beforeClose(WindowShell& shell) = 0;
  virtual void shutdown(WindowShell& shell) = 0;

  virtual bool hasMethod(const std::string& method) const = 0;
  virtual std::vector<std::string> methodNames() const = 0;
  // Runs a bound method; may block (network, pauses). Called on a worker thread.
  virtual Result<nlohmann::ordered_json> callMethod(const std::string& method,
                                                    const nlohmann::ordered_json& args) = 0;
  // The window gained or lost the keyboard focus. Called on the shell's UI
  // thread: it must not block.
  virtual void focusChanged(bool focused) { (void)focused; }
  // A quit asked for from outside the page (SIGTERM, SIGINT, SIGHUP).
  virtual void quitRequested() = 0;
  // A message from another process over the instance channel ("activate", ...).
  virtual std::string instanceMessage(const std::string& message) = 0;
  // The inventory icon (PNG) stored under a content hash; null when unknown.
  // Called on the shell's UI thread: it must not block.
  virtual std::shared_ptr<const std::string> iconPNG(const std::string& hash) {
    (void)hash;
    return nullptr;
  }
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  // Logical pixels.
  virtual void setSize(int width, int height) = 0;
  virtual void setPosition(int x, int y) = 0;
  virtual Result<Rect> bounds() = 0;  // position and size as the shell knows them
  virtual void centre() = 0;
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual bool mapped() = 0;
  // Whether the window has the keyboard focus.
  virtual bool focused() { return false; }
  // Runs a statement in the page; its value is not awaited.
  virtual void runScript(const std::string& script) = 0;
  // Emits an event to the page's calventaHost.on() listeners with one argument.
  virtual void emitEvent(const std::string& name, const nlohmann::ordered_json& arg) = 0;
  // The same, with arg[partKey] given as a keyed list part: a backend may
  // send the page only what it does not hold of the part yet and rebuild the
  // whole part there, so listeners still get one whole object.
  virtual void emitEventWithPart(const std::string& name, const nlohmann::ordered_json& arg,
                                 const std::string& partKey, std::shared_ptr<const ListPart> part) {
    nlohmann::ordered_json whole = arg;
    whole[partKey] = part ? wholeValue(*part) : nlohmann::ordered_json();
    emitEvent(name, whole);
  }
  // Starts the window manager's interactive move at the pointer.
  virtual void startWindowDrag() = 0;
  // Ends the run loop after the before-close hook agrees.
  virtual void quit() = 0;
  // Asks to close the window as a close request from outside would.
  virtual void requestClose() = 0;
  virtual void log(LogLevel level, const std::string& message) = 0;
};

}  // namespace calventa::platform
