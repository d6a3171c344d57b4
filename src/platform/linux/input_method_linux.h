// Which GTK input method the shell's window types through.
#pragma once

#include <string>
#include <string_view>

namespace calventa::platform {

// With no input method named anywhere, GTK picks one by locale and takes X's
// own (XIM) for Chinese, Japanese, Korean and Thai; with no XIM server that
// stops the web view from presenting frames once a key went through it: the
// panel keeps a stale picture and the orb's window an opaque one, until a
// restart. GTK's built-in method (compose sequences included) types the
// same there. An input method the user named stays: the GTK_IM_MODULE
// variable, the desktop's gtk-im-module setting, or an XIM server in
// XMODIFIERS ("@im=fcitx"; "@im=none" names none).
// Returns the module to set, or "" to leave GTK's choice alone.
std::string InputMethodModuleFor(std::string_view gtkImModuleEnv, std::string_view imModuleSetting,
                                 std::string_view xmodifiers);

// Applies InputMethodModuleFor to the default GtkSettings from this process's
// environment; call before the web view is made.
void AvoidLocaleInputMethodFallback();

}  // namespace calventa::platform
