// The message shown when the page's web process keeps ending: a plain GTK
// dialog, since the page that would show it is the part that fails.
#pragma once

#include <functional>

namespace calventa::platform {

// Main thread. tryAgain runs when the user asks for the page once more.
void showPageFailure(std::function<void()> tryAgain);

}  // namespace calventa::platform
