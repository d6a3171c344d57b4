// One process per profile and user on Linux: a lock file and a Unix socket
// in the runtime folder env names ($XDG_RUNTIME_DIR).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/environment.h"
#include "platform/single_instance.h"

namespace calventa::platform {

Result<AcquireResult> AcquireSingleInstance(const std::string& name,
                                            const Environment& env = processEnvironment());
Result<std::string> SendInstanceMessage(const std::string& windowClass, const std::string& message,
                                        std::chrono::milliseconds timeout,
                                        const Environment& env = processEnvironment(),
                                        size_t replyLimit = 4096);
// Tries every 50 ms for up to 1.5 s.
bool ActivateExistingWindow(const std::string& windowClass,
                            const Environment& env = processEnvironment());
bool CloseExistingWindow(const std::string& windowClass,
                         const Environment& env = processEnvironment());

std::shared_ptr<InstanceChannel> NewLinuxInstanceChannel(std::shared_ptr<const Environment> env);

}  // namespace calventa::platform
