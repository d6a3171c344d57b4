// A thread cannot join itself. Code that ends the owner of the thread it
// runs on (a job shutting its own pool, a task stopping its own ticker)
// hands that thread over here; one background thread joins it once it has
// finished, and is itself joined when the process exits.
#pragma once

#include <thread>

namespace calventa {

void joinLater(std::thread thread);
void joinLater(std::jthread thread);

}  // namespace calventa
