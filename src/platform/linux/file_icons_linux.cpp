// File icons: a photo's thumbnail, the themed icon of a content type or of a
// .desktop entry's Icon key, cropped, centred and encoded as PNG.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/strings.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/file_icons_linux.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/icon_image.h"
#include "platform/linux/image_file_linux.h"
#include "platform/linux/thumbnails_linux.h"

namespace calventa::platform {

namespace {

// Rendered icons kept by source file; a theme has a few hundred at most.
constexpr size_t kMaxRendered = 1024;
// The largest box the page draws an icon in, in CSS pixels at the panel's
// full design scale (frontend launcher.css: tile images are 64 px).
constexpr int kShownIconSize = 64;

std::string lowerExt(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return toLowerAscii(path.substr(dot));
}

std::string statKey(const std::string& file) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return file;
  return file + "\n" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
         "\n" + std::to_string(st.st_size);
}

// A pixbuf drawn into the middle of a transparent square frame of size.
NRGBAImage frameImage(GdkPixbuf* source, int size) {
  GPtr<GdkPixbuf> pb(gdk_pixbuf_get_has_alpha(source) ? GDK_PIXBUF(g_object_ref(source))
                                                      : gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
  int w = gdk_pixbuf_get_width(pb.get()), h = gdk_pixbuf_get_height(pb.get());
  if (w > size || h > size) {
    double scale = std::min(static_cast<double>(size) / w, static_cast<double>(size) / h);
    int sw = std::max(1, static_cast<int>(w * scale)), sh = std::max(1, static_cast<int>(h * scale));
    pb.reset(gdk_pixbuf_scale_simple(pb.get(), sw, sh, GDK_INTERP_BILINEAR));
    w = sw;
    h = sh;
  }
  NRGBAImage img(size, size);
  if (!pb || gdk_pixbuf_get_n_channels(pb.get()) != 4 || gdk_pixbuf_get_bits_per_sample(pb.get()) != 8)
    return img;
  const guchar* px = gdk_pixbuf_read_pixels(pb.get());
  int stride = gdk_pixbuf_get_rowstride(pb.get());
  int ox = (size - w) / 2, oy = (size - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar* s = px + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
      uint8_t* d = img.at(ox + x, oy + y);
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
    }
  return img;
}

Result<std::string> encodePNG(const NRGBAImage& img) {
  GPtr<GdkPixbuf> pb(gdk_pixbuf_new_from_data(img.pix.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                              img.width, img.height, img.width * 4, nullptr,
                                              nullptr));
  gchar* buf = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pb.get(), &buf, &len, "png", &err, nullptr))
    return errorf("encode icon png: %s", takeGError(err).c_str());
  std::string out(buf, len);
  g_free(buf);
  return out;
}

std::string dataURIOf(const std::string& png) {
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  std::string out = "data:image/png;base64,";
  out += b64;
  g_free(b64);
  return out;
}

// The names to look for, most specific first.
std::vector<std::string> namesOf(GIcon* icon) {
  std::vector<std::string> names;
  if (icon && G_IS_THEMED_ICON(icon))
    for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n)
      names.emplace_back(*n);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += n + '\n';
  return out;
}

}  // namespace

int IconPixelSizeForScale(double scale) {
  if (!std::isfinite(scale) || scale < 1) scale = 1;
  int px = static_cast<int>(std::ceil(kShownIconSize * scale));
  px = (px + 31) / 32 * 32;
  return std::clamp(px, 32, kIconSize);
}

namespace {

class LinuxFileIcons final : public FileIcons {
 public:
  explicit LinuxFileIcons(FileIconsOptions options)
      : pixelSize_(options.pixelSize > 0 ? options.pixelSize : IconPixelSizeForScale(1)),
        iconFolders_(std::move(options.iconFolders)),
        cache_(options.cacheHome.empty() ? g_get_user_cache_dir() : options.cacheHome),
        thumbnailer_(cache_, [this](const std::vector<std::string>& paths) { tell(paths); }) {}

  ~LinuxFileIcons() override {
    if (theme_) g_object_unref(theme_);
  }

  Result<std::string> IconDataURI(const std::string& path, bool isDirectory) override {
    auto png = IconPNG(path, isDirectory);
    if (!png.ok()) return png.error();
    return dataURIOf(*png);
  }

  Result<std::string> IconPNG(const std::string& path, bool isDirectory) override {
    if (path.find('\0') != std::string::npos)
      return Error("icon for path: path contains a NUL character");
    if (path.empty()) return Error("icon for path: empty path");
    int size = pixelSize_.load();

    std::vector<std::string> names;
    std::string iconFile;
    if (!isDirectory && lowerExt(path) == ".desktop") {
      std::string key;
      // Only a regular file is read: a pipe of that name would block.
      bool regular = g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
      if (auto kf = regular ? loadKeyFile(path) : Result<KeyFilePtr>(Error("not a file")); kf.ok())
        key = keyString(kf->get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON);
      if (!key.empty() && key.front() == '/') {
        iconFile = key;
      } else if (!key.empty() && key.find('/') == std::string::npos) {
        // Some entries name the icon with its file extension.
        for (const char* ext : {".png", ".svg", ".xpm"})
          if (endsWith(toLowerAscii(key), ext)) key.resize(key.size() - 4);
        if (!key.empty()) names.push_back(key);
      }
      names.push_back("application-x-executable");
    } else {
      // One guess by name serves both the picture and the type's icon.
      gboolean uncertain = FALSE;
      gchar* type = isDirectory ? g_strdup("inode/directory")
                                : g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
      if (!isDirectory && !uncertain && isDecodableImageType(type))
        if (auto picture = pictureOf(path, size)) {
          g_free(type);
          return std::move(*picture);
        }
      GPtr<GIcon> icon(g_content_type_get_icon(type));
      g_free(type);
      names = namesOf(icon.get());
      names.push_back(isDirectory ? "folder" : "text-x-generic");
    }

    if (!iconFile.empty())
      if (auto own = renderFile(iconFile, size); own.ok()) return own;
    return renderThemed(names, path, size);
  }

  void AddListener(IconListener* listener) override {
    std::lock_guard lock(listenersMu_);
    listeners_.push_back(listener);
  }

  void RemoveListener(IconListener* listener) override {
    std::lock_guard lock(listenersMu_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  }

  void WaitForPictures() override { thumbnailer_.waitIdle(); }

  bool SetScreenScale(double scale) override {
    int px = IconPixelSizeForScale(scale);
    if (pixelSize_.exchange(px) == px) return false;
    std::lock_guard lock(mu_);
    rendered_.clear();
    byNames_.clear();
    return true;
  }

 private:
  // A photo's own picture from the thumbnail cache; none yet (then one is
  // made in the background), a file too large or one that failed before
  // leave the type's icon.
  std::optional<std::string> pictureOf(const std::string& path, int size) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > kPhotoLimits.maxFileBytes) return std::nullopt;
    int thumbSize = ThumbnailCache::thumbnailSizeFor(size);
    int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    if (auto thumb = cache_.find(path, mtime, thumbSize)) {
      auto png = encodePNG(normalizeIconImage(frameImage(thumb.get(), size)));
      if (png.ok()) return std::move(*png);
    }
    if (cache_.failedBefore(path, mtime)) return std::nullopt;
    thumbnailer_.request(path, thumbSize);
    return std::nullopt;
  }

  Result<std::string> renderFile(const std::string& file, int size) {
    std::string key = statKey(file);
    {
      std::lock_guard lock(mu_);
      if (auto hit = rendered_.find(key); hit != rendered_.end()) return hit->second;
    }
    auto decoded = decodeImageFile(file, size, kIconFileLimits);
    if (!decoded.ok()) return decoded.error().wrap("load icon");
    auto png = encodePNG(normalizeIconImage(frameImage(decoded->pixbuf.get(), size)));
    if (!png.ok()) return png.error();
    std::lock_guard lock(mu_);
    if (rendered_.size() >= kMaxRendered) rendered_.clear();
    rendered_[key] = *png;
    return png;
  }

  // Each name through the whole theme chain (the theme, its parents,
  // hicolor, unthemed pixmaps) before the next: a generic fallback name
  // must not win over the entry's own icon in a parent theme.
  Result<std::string> renderThemed(const std::vector<std::string>& names, const std::string& path, int size) {
    std::string namesKey = joined(names);
    Error last("no themed icon for " + path);
    {
      std::lock_guard lock(mu_);
      forgetIfThemeChanged();
      if (auto hit = byNames_.find(namesKey); hit != byNames_.end()) return hit->second;
    }
    for (const auto& name : names) {
      std::string file;
      GPtr<GdkPixbuf> builtin;
      {
        std::lock_guard lock(mu_);
        GPtr<GtkIconInfo> info(gtk_icon_theme_lookup_icon(theme(), name.c_str(), size, GTK_ICON_LOOKUP_FORCE_SIZE));
        if (!info) continue;
        if (const gchar* f = gtk_icon_info_get_filename(info.get())) {
          file = f;
        } else {
          // Built into a resource, not a file of anyone else's.
          builtin.reset(gtk_icon_info_load_icon(info.get(), nullptr));
        }
      }
      Result<std::string> png = builtin ? encodePNG(normalizeIconImage(frameImage(builtin.get(), size)))
                                        : renderFile(file, size);
      if (!png.ok()) {
        last = png.error();
        continue;
      }
      std::lock_guard lock(mu_);
      if (byNames_.size() >= kMaxRendered) byNames_.clear();
      byNames_[namesKey] = *png;
      return png;
    }
    return last;
  }

  void tell(const std::vector<std::string>& paths) {
    std::lock_guard lock(listenersMu_);
    for (auto* l : listeners_) l->IconsChanged(paths);
  }

  // Not thread-safe: used only under mu_.
  GtkIconTheme* theme() {
    if (!theme_) {
      theme_ = gtk_icon_theme_new();
      if (!iconFolders_.empty()) {
        std::vector<const gchar*> folders;
        for (const auto& f : iconFolders_) folders.push_back(f.c_str());
        gtk_icon_theme_set_search_path(theme_, folders.data(), static_cast<gint>(folders.size()));
      }
      std::string name = configuredThemeName();
      if (!name.empty()) gtk_icon_theme_set_custom_theme(theme_, name.c_str());
    }
    return theme_;
  }

  // Themed icons are remembered by name; an installed or changed theme
  // (checked at most every few seconds) forgets them.
  void forgetIfThemeChanged() {
    auto now = std::chrono::steady_clock::now();
    if (theme_ && now - lastThemeCheck_ < std::chrono::seconds(5)) return;
    lastThemeCheck_ = now;
    if (gtk_icon_theme_rescan_if_needed(theme())) byNames_.clear();
  }

  // The user's icon theme where GSettings knows it; GTK's default otherwise.
  static std::string configuredThemeName() {
    GSettingsSchemaSource* src = g_settings_schema_source_get_default();
    if (!src) return std::string();
    GSettingsSchema* schema = g_settings_schema_source_lookup(src, "org.gnome.desktop.interface", TRUE);
    if (!schema) return std::string();
    std::string name;
    if (g_settings_schema_has_key(schema, "icon-theme")) {
      GPtr<GSettings> settings(g_settings_new_full(schema, nullptr, nullptr));
      gchar* v = g_settings_get_string(settings.get(), "icon-theme");
      if (v) name = v;
      g_free(v);
    }
    g_settings_schema_unref(schema);
    return name;
  }

  std::atomic<int> pixelSize_;
  const std::vector<std::string> iconFolders_;
  std::mutex mu_;
  GtkIconTheme* theme_ = nullptr;
  std::unordered_map<std::string, std::string> rendered_;
  std::unordered_map<std::string, std::string> byNames_;
  std::chrono::steady_clock::time_point lastThemeCheck_{};

  std::mutex listenersMu_;
  std::vector<IconListener*> listeners_;
  ThumbnailCache cache_;
  // Last: its worker calls tell() and must end before the rest goes.
  Thumbnailer thumbnailer_;
};

}  // namespace

std::shared_ptr<FileIcons> NewLinuxFileIcons(FileIconsOptions options) {
  return std::make_shared<LinuxFileIcons>(std::move(options));
}

}  // namespace calventa::platform
