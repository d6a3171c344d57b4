#include "common/thread_name.h"

#include <pthread.h>

namespace calventa {

void nameThisThread(const char* name) {
#if defined(__linux__)
  if (name) pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}

}  // namespace calventa
