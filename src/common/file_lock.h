// A lock that several processes share through a file: held while
// the object lives, released by the kernel if the holder dies.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/result.h"

namespace calventa {

class FileLock {
 public:
  // An exclusive lock on the file at path, created (mode 600) when missing.
  // Waits up to wait for another holder; then an error.
  static Result<FileLock> acquire(const std::string& path, std::chrono::milliseconds wait);

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

 private:
  explicit FileLock(intptr_t fd) : fd_(fd) {}
  void release();

  intptr_t fd_ = -1;  // a descriptor or handle of the backend
};

}  // namespace calventa
