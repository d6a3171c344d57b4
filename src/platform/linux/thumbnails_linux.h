// Photos' thumbnails in the freedesktop thumbnail cache, shared with file
// managers: theirs are reused here and ours by them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "platform/linux/gobject_ptr.h"

namespace calventa::platform {

// Whether path names a picture a loader here can decode, by its name alone.
bool looksLikeImage(const std::string& path);
// The same for a content type already guessed.
bool isDecodableImageType(const char* contentType);

class ThumbnailCache {
 public:
  // cacheHome is $XDG_CACHE_HOME; thumbnails live in its "thumbnails" folder.
  explicit ThumbnailCache(std::string cacheHome);

  // The normal (128 px) folder serves pictures drawn at up to 128 px, the
  // large (256 px) one the rest.
  static int thumbnailSizeFor(int pixels) { return pixels <= 128 ? 128 : 256; }

  // The file URI a thumbnail names its source by; empty for a relative path.
  static std::string uriOf(const std::string& path);
  // Where the thumbnail of uri at size lives.
  std::string thumbnailPath(const std::string& uri, int size) const;
  std::string failurePath(const std::string& uri) const;

  // A thumbnail of the file as it is now (URI and modification time match);
  // null when there is none. The larger size stands in for a missing smaller one.
  GPtr<GdkPixbuf> find(const std::string& path, int64_t mtimeSec, int size) const;
  // Whether making one failed before for the file as it is now.
  bool failedBefore(const std::string& path, int64_t mtimeSec) const;

  // Writes a thumbnail (scaled to size if larger) or a failure record,
  // atomically, readable only by the user.
  Status store(const std::string& path, int64_t mtimeSec, int64_t fileSize,
               const std::string& mimeType, GdkPixbuf* picture, int size) const;
  Status recordFailure(const std::string& path, int64_t mtimeSec) const;

 private:
  std::string root_;
};

// Makes missing thumbnails on one background thread at low priority, one
// picture at a time; the thread ends whenever nothing is left to do.
class Thumbnailer {
 public:
  // ready is called on the worker thread with the paths whose pictures
  // changed (made or failed), a few at a time.
  Thumbnailer(const ThumbnailCache& cache, std::function<void(const std::vector<std::string>&)> ready);
  ~Thumbnailer();
  Thumbnailer(const Thumbnailer&) = delete;
  Thumbnailer& operator=(const Thumbnailer&) = delete;

  // Queues path for a thumbnail of the given size; a path already queued is not queued twice.
  void request(const std::string& path, int size);
  // Blocks until the queue is empty and the worker is idle.
  void waitIdle();

 private:
  struct Job {
    std::string path;
    int size = 0;
  };
  void run();
  bool make(const Job& job);

  const ThumbnailCache& cache_;
  std::function<void(const std::vector<std::string>&)> ready_;
  std::mutex mu_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::unordered_set<std::string> queued_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace calventa::platform
