/*
 * Decodes an image file into a pixbuf no larger than asked, with limits on file size and pixel
 * count. decodeImageFile() opens and checks the file, then feeds it in chunks to a
 * GdkPixbufLoader. Once the loader knows the dimensions it calls onSizePrepared(), which refuses
 * the image or sets a smaller size and reports back through a shared SizeCheck. A refusal ends the
 * reading early.
 */
#include "platform/linux/image_file_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/strings.h"
#include "common/unique_fd.h"
#include "platform/linux/desktop_entry_linux.h"

namespace calventa::platform {

namespace {

struct SizeCheck {
  int fit = 0;
  const ImageLimits* limits = nullptr;
  // Tells a refused size from a damaged file, as both can end in a loader error.
  bool refused = false;
};

// Scalable formats and JPEG can be decoded straight to a smaller size without the full picture in
// memory, so they get the larger pixel limit.
bool decodesScaled(GdkPixbufLoader* loader) {
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  if (!format) return false;
  if (gdk_pixbuf_format_is_scalable(format)) return true;
  gchar* name = gdk_pixbuf_format_get_name(format);
  bool jpeg = name && std::strcmp(name, "jpeg") == 0;
  g_free(name);
  return jpeg;
}

// Runs once the header is read, before any pixel memory is taken: a size of
// 0 makes every loader give up there.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  // Widened before multiplying: 50000 by 50000 is 2.5 billion, too much for an int.
  int64_t pixels = static_cast<int64_t>(width) * height;
  int64_t limit = decodesScaled(loader) ? check->limits->scaledMaxPixels : check->limits->maxPixels;
  if (width <= 0 || height <= 0 || pixels > limit) {
    check->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // Smaller images are never enlarged.
  if (width <= check->fit && height <= check->fit) return;
  // The tighter side decides: 4096x2048 with fit 256 has scale 0.0625 and becomes 256x128. For
  // 4096x8 the height comes to 0.5, and max keeps it at 1, since 0 would mean refusal.
  double scale = std::min(static_cast<double>(check->fit) / width, static_cast<double>(check->fit) / height);
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                             std::max(1, static_cast<int>(height * scale)));
}

}  // namespace

Result<DecodedImage> decodeImageFile(const std::string& path, int fit, const ImageLimits& limits,
                                     DecodeFailure* why) {
  auto fail = [&](DecodeFailure kind, Error e) -> Result<DecodedImage> {
    if (why) *why = kind;
    return e;
  };
  if (why) *why = DecodeFailure::None;
  // c_str() would end at the NUL and open a different path.
  if (path.find('\0') != std::string::npos)
    return fail(DecodeFailure::NotRegular, Error("image path contains a NUL character"));
  // Non-blocking: a FIFO without a writer would otherwise hold the caller for good.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) return fail(DecodeFailure::NotRegular, errorf("open %s: %s", path.c_str(), std::strerror(errno)));
  UniqueFd fd(raw);
  struct stat st{};
  // Asks the open descriptor, not the path, so the checks apply to the very file that is read.
  if (::fstat(fd.get(), &st) != 0)
    return fail(DecodeFailure::NotRegular, errorf("stat %s: %s", path.c_str(), std::strerror(errno)));
  if (!S_ISREG(st.st_mode))
    return fail(DecodeFailure::NotRegular, errorf("%s is not a regular file", path.c_str()));
  if (static_cast<uint64_t>(st.st_size) > limits.maxFileBytes)
    return fail(DecodeFailure::TooLarge, errorf("%s is larger than %zu bytes", path.c_str(), limits.maxFileBytes));

  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  SizeCheck check{std::max(1, fit), &limits, false};
  // check is on this stack frame, so the loader is closed on every way out from here on.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &check);
  GError* err = nullptr;
  size_t total = 0;
  bool fed = true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, as closing the loader may change errno.
      int e = errno;
      (void)gdk_pixbuf_loader_close(loader.get(), nullptr);
      return fail(DecodeFailure::NotRegular, errorf("read %s: %s", path.c_str(), std::strerror(e)));
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    // The file may have grown since fstat.
    if (total > limits.maxFileBytes) {
      (void)gdk_pixbuf_loader_close(loader.get(), nullptr);
      return fail(DecodeFailure::TooLarge, errorf("%s grew past %zu bytes", path.c_str(), limits.maxFileBytes));
    }
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(buf), static_cast<gsize>(n), &err)) {
      fed = false;
      break;
    }
    // The loader may still accept data after a refusal, so the flag is checked as well.
    if (check.refused) break;
  }
  // err may already be set here, and a second error must not be stored over it. Otherwise the
  // close finishes the decoding, and a truncated file can show up as late as that.
  if (!fed || check.refused) {
    (void)gdk_pixbuf_loader_close(loader.get(), nullptr);
  } else if (!gdk_pixbuf_loader_close(loader.get(), &err)) {
    fed = false;
  }
  // Checked before fed, because the zero size can cause a loader error that would read as a
  // damaged file.
  if (check.refused) {
    g_clear_error(&err);
    return fail(DecodeFailure::TooLarge, errorf("%s: image dimensions past the limit", path.c_str()));
  }
  if (!fed) return fail(DecodeFailure::Invalid, errorf("decode %s: %s", path.c_str(), takeGError(err).c_str()));
  // Borrowed from the loader, so out needs a reference of its own: either the new turned image or
  // an added reference to this one.
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pb) return fail(DecodeFailure::Invalid, errorf("decode %s: no image", path.c_str()));

  DecodedImage out;
  // Camera pictures are stored sideways with a note of how to turn them.
  GdkPixbuf* turned = gdk_pixbuf_apply_embedded_orientation(pb);
  out.pixbuf.reset(turned ? turned : GDK_PIXBUF(g_object_ref(pb)));
  // Both values come from the fstat before the read, so they describe the file as it was then.
  out.mtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
  out.size = static_cast<int64_t>(st.st_size);
  if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader.get())) {
    gchar** types = gdk_pixbuf_format_get_mime_types(format);
    // mimeType keeps its default when the format lists none.
    if (types && types[0]) out.mimeType = types[0];
    g_strfreev(types);
  }
  return out;
}

}  // namespace calventa::platform
