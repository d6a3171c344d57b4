// One process per profile and user on Windows: a named mutex, and a named
// pipe on which the holder answers "activate", "close" and the like.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/single_instance.h"

namespace calventa::platform {

Result<AcquireResult> AcquireWindowsInstance(const std::string& name);
Result<std::string> SendWindowsInstanceMessage(const std::string& windowClass,
                                               const std::string& message,
                                               std::chrono::milliseconds timeout,
                                               size_t replyLimit = 4096);
// The pipe a window class is reached at, private to this user.
std::wstring instancePipeName(const std::string& windowClass);

std::shared_ptr<InstanceChannel> NewWindowsInstanceChannel();

}  // namespace calventa::platform
