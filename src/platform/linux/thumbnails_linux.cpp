#include "platform/linux/thumbnails_linux.h"

#include <gio/gio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "common/file_io.h"
#include "common/strings.h"
#include "common/debug_log.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/image_file_linux.h"

namespace calventa::platform {

namespace {

// Our own record of pictures that could not be made, as the thumbnail
// specification asks each program to keep.
constexpr const char* kFailFolder = "fail/calventa";
// Thumbnails are at most 256 px (512 for the larger folders other programs
// write); anything bigger in the cache is not one of them.
constexpr ImageLimits kThumbnailFileLimits{size_t{4} << 20, int64_t{1024} * 1024, int64_t{1024} * 1024};
// Paths whose pictures are ready are told at most once a second (and when
// the queue runs dry), so a desktop of photos is rescanned and sent to the
// page a few times rather than once per photo.
constexpr auto kReportEvery = std::chrono::milliseconds(1000);

const std::set<std::string>& decodableTypes() {
  static const std::set<std::string> types = [] {
    std::set<std::string> out;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f; f = f->next) {
      auto* format = static_cast<GdkPixbufFormat*>(f->data);
      if (gdk_pixbuf_format_is_disabled(format)) continue;
      gchar** mimes = gdk_pixbuf_format_get_mime_types(format);
      for (gchar** m = mimes; m && *m; ++m) out.insert(*m);
      g_strfreev(mimes);
    }
    g_slist_free(formats);
    return out;
  }();
  return types;
}

std::string md5Of(const std::string& s) {
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_MD5, s.c_str(), static_cast<gssize>(s.size()));
  std::string out = sum ? sum : "";
  g_free(sum);
  return out;
}

std::string option(GdkPixbuf* pb, const char* key) {
  const gchar* v = gdk_pixbuf_get_option(pb, key);
  return v ? v : "";
}

// Whether a cached PNG describes path as it is now.
bool describes(GdkPixbuf* pb, const std::string& uri, int64_t mtimeSec) {
  return option(pb, "tEXt::Thumb::URI") == uri &&
         option(pb, "tEXt::Thumb::MTime") == std::to_string(mtimeSec);
}

GPtr<GdkPixbuf> readCached(const std::string& file) {
  // Large enough that the loader never scales: a scaled copy loses the text chunks.
  auto decoded = decodeImageFile(file, 1 << 14, kThumbnailFileLimits);
  if (!decoded.ok()) return nullptr;
  return std::move(decoded->pixbuf);
}

Status savePNG(GdkPixbuf* pb, const std::string& file, const std::vector<std::pair<std::string, std::string>>& text) {
  std::vector<char*> keys, values;
  for (const auto& [k, v] : text) {
    keys.push_back(const_cast<char*>(k.c_str()));
    values.push_back(const_cast<char*>(v.c_str()));
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  gchar* buf = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!gdk_pixbuf_save_to_bufferv(pb, &buf, &len, "png", keys.data(), values.data(), &err))
    return errorf("encode thumbnail: %s", takeGError(err).c_str());
  std::string bytes(buf, len);
  g_free(buf);
  size_t slash = file.rfind('/');
  if (Status st = makeDirectories(file.substr(0, slash), 0700); !st.ok()) return st;
  return writeFileAtomically(file, bytes, 0600);
}

}  // namespace

bool isDecodableImageType(const char* contentType) {
  gchar* mime = contentType ? g_content_type_get_mime_type(contentType) : nullptr;
  bool image = mime && decodableTypes().count(mime) > 0;
  g_free(mime);
  return image;
}

bool looksLikeImage(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  bool image = !uncertain && isDecodableImageType(type);
  g_free(type);
  return image;
}

ThumbnailCache::ThumbnailCache(std::string cacheHome) : root_(std::move(cacheHome) + "/thumbnails") {}

std::string ThumbnailCache::uriOf(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

std::string ThumbnailCache::thumbnailPath(const std::string& uri, int size) const {
  return root_ + (size <= 128 ? "/normal/" : "/large/") + md5Of(uri) + ".png";
}

std::string ThumbnailCache::failurePath(const std::string& uri) const {
  return root_ + "/" + kFailFolder + "/" + md5Of(uri) + ".png";
}

GPtr<GdkPixbuf> ThumbnailCache::find(const std::string& path, int64_t mtimeSec, int size) const {
  std::string uri = uriOf(path);
  if (uri.empty()) return nullptr;
  std::vector<int> sizes = size <= 128 ? std::vector<int>{128, 256} : std::vector<int>{256};
  for (int s : sizes) {
    auto pb = readCached(thumbnailPath(uri, s));
    if (pb && describes(pb.get(), uri, mtimeSec)) return pb;
  }
  return nullptr;
}

bool ThumbnailCache::failedBefore(const std::string& path, int64_t mtimeSec) const {
  std::string uri = uriOf(path);
  if (uri.empty()) return false;
  auto pb = readCached(failurePath(uri));
  return pb && describes(pb.get(), uri, mtimeSec);
}

Status ThumbnailCache::store(const std::string& path, int64_t mtimeSec, int64_t fileSize,
                             const std::string& mimeType, GdkPixbuf* picture, int size) const {
  std::string uri = uriOf(path);
  if (uri.empty()) return errorf("thumbnail of %s: not an absolute path", path.c_str());
  int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
  GPtr<GdkPixbuf> scaled(GDK_PIXBUF(g_object_ref(picture)));
  if (w > size || h > size) {
    double k = std::min(static_cast<double>(size) / w, static_cast<double>(size) / h);
    scaled.reset(gdk_pixbuf_scale_simple(picture, std::max(1, static_cast<int>(w * k)),
                                         std::max(1, static_cast<int>(h * k)), GDK_INTERP_BILINEAR));
  }
  std::vector<std::pair<std::string, std::string>> text = {
      {"tEXt::Thumb::URI", uri},
      {"tEXt::Thumb::MTime", std::to_string(mtimeSec)},
      {"tEXt::Thumb::Size", std::to_string(fileSize)},
      {"tEXt::Software", "Calventa"}};
  if (!mimeType.empty()) text.emplace_back("tEXt::Thumb::Mimetype", mimeType);
  return savePNG(scaled.get(), thumbnailPath(uri, size), text);
}

Status ThumbnailCache::recordFailure(const std::string& path, int64_t mtimeSec) const {
  std::string uri = uriOf(path);
  if (uri.empty()) return errorf("thumbnail of %s: not an absolute path", path.c_str());
  GPtr<GdkPixbuf> dot(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1));
  gdk_pixbuf_fill(dot.get(), 0);
  return savePNG(dot.get(), failurePath(uri),
                 {{"tEXt::Thumb::URI", uri}, {"tEXt::Thumb::MTime", std::to_string(mtimeSec)},
                  {"tEXt::Software", "Calventa"}});
}

Thumbnailer::Thumbnailer(const ThumbnailCache& cache, std::function<void(const std::vector<std::string>&)> ready)
    : cache_(cache), ready_(std::move(ready)) {}

Thumbnailer::~Thumbnailer() {
  std::thread worker;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    queue_.clear();
    worker = std::move(worker_);
  }
  if (worker.joinable()) worker.join();
}

void Thumbnailer::request(const std::string& path, int size) {
  std::lock_guard lock(mu_);
  if (stopping_ || !queued_.insert(path).second) return;
  queue_.push_back(Job{path, size});
  if (running_) return;
  running_ = true;
  // The previous worker has ended its loop (running_ was false) and only
  // returns now; join it before its place is taken.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this] { run(); });
}

void Thumbnailer::waitIdle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [&] { return !running_; });
}

void Thumbnailer::run() {
  // Behind everything the user is doing: this is only a nicer picture.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
  std::vector<std::string> done;
  auto lastReport = std::chrono::steady_clock::now();
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mu_);
      if (stopping_ || queue_.empty()) {
        if (done.empty() || stopping_) {
          running_ = false;
          idle_.notify_all();
          return;
        }
      } else {
        job = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (!job.path.empty()) {
      if (make(job)) done.push_back(job.path);
      std::lock_guard lock(mu_);
      queued_.erase(job.path);
    }
    auto now = std::chrono::steady_clock::now();
    bool drained;
    {
      std::lock_guard lock(mu_);
      drained = queue_.empty();
    }
    if (!done.empty() && (drained || now - lastReport >= kReportEvery)) {
      // Told before the worker says it is idle: waitIdle's callers see the news.
      if (ready_) ready_(done);
      done.clear();
      lastReport = now;
    }
  }
}

// True when the picture of the path changed: a thumbnail or a failure record was written.
bool Thumbnailer::make(const Job& job) {
  DecodeFailure why = DecodeFailure::None;
  auto decoded = decodeImageFile(job.path, job.size, kPhotoLimits, &why);
  if (decoded.ok()) {
    Status st = cache_.store(job.path, decoded->mtimeSec, decoded->size, decoded->mimeType,
                             decoded->pixbuf.get(), job.size);
    if (!st.ok()) debugPrintf("thumbnail of %s not stored: %s", job.path.c_str(), st.message().c_str());
    return st.ok();
  }
  // Gone or turned into something else: a later scan decides again.
  if (why == DecodeFailure::NotRegular) return false;
  struct stat st{};
  if (::stat(job.path.c_str(), &st) != 0) return false;
  Status recorded = cache_.recordFailure(job.path, static_cast<int64_t>(st.st_mtim.tv_sec));
  if (!recorded.ok())
    debugPrintf("thumbnail failure of %s not recorded: %s", job.path.c_str(), recorded.message().c_str());
  // The type icon stays either way; only the record changed.
  return false;
}

}  // namespace calventa::platform
