// File icons: the themed icon of a content type or of a .desktop entry's
// Icon key, cropped, centred and encoded as a PNG data URI.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <unordered_map>

#include "common/strings.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/icon_image.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/inventory_linux.h"

namespace calventa::platform {

namespace {

// Rendered icons kept by source file; a theme has a few hundred at most.
constexpr size_t kMaxRendered = 1024;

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

// A pixbuf drawn into the middle of a transparent square frame.
NRGBAImage frameImage(GdkPixbuf* source) {
  GPtr<GdkPixbuf> pb(gdk_pixbuf_get_has_alpha(source) ? GDK_PIXBUF(g_object_ref(source))
                                                      : gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
  int w = gdk_pixbuf_get_width(pb.get()), h = gdk_pixbuf_get_height(pb.get());
  if (w > kIconSize || h > kIconSize) {
    double scale = std::min(static_cast<double>(kIconSize) / w, static_cast<double>(kIconSize) / h);
    int sw = std::max(1, static_cast<int>(w * scale)), sh = std::max(1, static_cast<int>(h * scale));
    pb.reset(gdk_pixbuf_scale_simple(pb.get(), sw, sh, GDK_INTERP_BILINEAR));
    w = sw;
    h = sh;
  }
  NRGBAImage img(kIconSize, kIconSize);
  if (!pb || gdk_pixbuf_get_n_channels(pb.get()) != 4 || gdk_pixbuf_get_bits_per_sample(pb.get()) != 8)
    return img;
  const guchar* px = gdk_pixbuf_read_pixels(pb.get());
  int stride = gdk_pixbuf_get_rowstride(pb.get());
  int ox = (kIconSize - w) / 2, oy = (kIconSize - h) / 2;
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

class LinuxFileIcons final : public FileIcons {
 public:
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

    std::string iconFile;
    GPtr<GIcon> icon;
    if (!isDirectory && lowerExt(path) == ".desktop") {
      std::string key;
      // Only a regular file is read: a pipe of that name would block.
      bool regular = g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
      if (auto kf = regular ? loadKeyFile(path) : Result<KeyFilePtr>(Error("not a file")); kf.ok())
        key = keyString(kf->get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON);
      if (!key.empty() && key.front() == '/') {
        iconFile = key;
      } else {
        // Some entries name the icon with its file extension.
        for (const char* ext : {".png", ".svg", ".xpm"})
          if (endsWith(toLowerAscii(key), ext)) key.resize(key.size() - 4);
        const char* names[] = {key.c_str(), "application-x-executable", nullptr};
        icon.reset(g_themed_icon_new_from_names(const_cast<char**>(key.empty() ? names + 1 : names),
                                                -1));
      }
    } else {
      gchar* type = isDirectory ? g_strdup("inode/directory")
                                : g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
      icon.reset(g_content_type_get_icon(type));
      g_free(type);
      if (G_IS_THEMED_ICON(icon.get()))
        g_themed_icon_append_name(G_THEMED_ICON(icon.get()), isDirectory ? "folder" : "text-x-generic");
    }

    std::string themedKey;
    if (icon) {
      gchar* k = g_icon_to_string(icon.get());
      if (k) themedKey = k;
      g_free(k);
    }

    std::lock_guard lock(mu_);
    forgetIfThemeChanged();
    if (!themedKey.empty())
      if (auto hit = byIcon_.find(themedKey); hit != byIcon_.end()) return hit->second;
    GPtr<GdkPixbuf> pixbuf;
    std::string key;
    if (!iconFile.empty()) {
      key = statKey(iconFile);
      if (auto hit = rendered_.find(key); hit != rendered_.end()) return hit->second;
      GError* err = nullptr;
      pixbuf.reset(gdk_pixbuf_new_from_file_at_scale(iconFile.c_str(), kIconSize, kIconSize, TRUE, &err));
      if (!pixbuf) return errorf("load icon %s: %s", iconFile.c_str(), takeGError(err).c_str());
    } else {
      GPtr<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon(theme(), icon.get(), kIconSize,
                                                            GTK_ICON_LOOKUP_FORCE_SIZE));
      if (!info) return errorf("no themed icon for %s", path.c_str());
      const gchar* file = gtk_icon_info_get_filename(info.get());
      key = file ? statKey(file) : std::string();
      if (!key.empty())
        if (auto hit = rendered_.find(key); hit != rendered_.end()) return hit->second;
      GError* err = nullptr;
      pixbuf.reset(gtk_icon_info_load_icon(info.get(), &err));
      if (!pixbuf) return errorf("load themed icon for %s: %s", path.c_str(), takeGError(err).c_str());
    }
    auto png = encodePNG(normalizeIconImage(frameImage(pixbuf.get())));
    if (!png.ok()) return png.error();
    if (!key.empty()) {
      if (rendered_.size() >= kMaxRendered) rendered_.clear();
      rendered_[key] = *png;
    }
    if (!themedKey.empty()) {
      if (byIcon_.size() >= kMaxRendered) byIcon_.clear();
      byIcon_[themedKey] = *png;
    }
    return png;
  }

 private:
  // Not thread-safe: used only under mu_.
  GtkIconTheme* theme() {
    if (!theme_) {
      theme_ = gtk_icon_theme_new();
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
    if (theme_ && gtk_icon_theme_rescan_if_needed(theme_)) byIcon_.clear();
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

  std::mutex mu_;
  GtkIconTheme* theme_ = nullptr;
  std::unordered_map<std::string, std::string> rendered_;
  std::unordered_map<std::string, std::string> byIcon_;
  std::chrono::steady_clock::time_point lastThemeCheck_{};
};

}  // namespace

std::shared_ptr<FileIcons> NewLinuxFileIcons() { return std::make_shared<LinuxFileIcons>(); }

}  // namespace calventa::platform
