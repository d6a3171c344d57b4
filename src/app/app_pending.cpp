// Bound methods whose behaviour has not landed yet. Each answers a clear
// error, never a silent success; the definitions move out as they land.
#include "app/app.h"

namespace calventa::app {

namespace {
Error notYet(const char* what) { return Error(std::string(what) + ": not available yet"); }
}  // namespace

Status App::applyHotkeyBinding(const std::string&) { return notYet("global hotkey"); }

}  // namespace calventa::app
