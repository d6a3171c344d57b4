// Bound methods whose behaviour has not landed yet. Each answers a clear
// error, never a silent success; the definitions move out as they land.
#include "app/app.h"

namespace calventa::app {}  // namespace calventa::app
