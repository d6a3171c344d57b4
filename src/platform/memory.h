// Handing free memory back to the operating system.
#pragma once

namespace calventa::platform {

void ReturnFreeMemory();
// Environment and allocator tuning done before anything else starts.
void TuneRuntimeForLowMemory();

}  // namespace calventa::platform
