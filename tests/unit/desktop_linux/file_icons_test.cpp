// Icons as the desktop finds them, photos' thumbnails in the shared cache,
// and files that must never be decoded.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "fakes/inventory_support.h"
#include "fakes/waits.h"
#include "platform/linux/file_icons_linux.h"
#include "platform/linux/image_file_linux.h"
#include "platform/linux/thumbnails_linux.h"

namespace calventa::platform {
namespace {

using desktop::testing::TempDir;
using desktop::testing::writeFile;

// The tests write small solid-coloured pictures, desktop entries and hostile files into a
// temporary folder, ask the Linux icon provider for their icons, and judge the returned PNG by its
// middle pixel or by equality with the generic icon. IconWorld ties these together: it holds the
// folder, the provider set to look there first, and a helper that turns entry text into an icon.
// The thumbnail tests depend on order: a request may answer with the type's icon at once,
// WaitForPictures lets the background work finish, and only then are listener calls, cache files
// and a second answer checked.
constexpr int kSize = 64;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Errors from the loader are ignored, so undecodable bytes show up as a null result. The loader
// owns its pixbuf; the extra reference keeps the picture alive once the loader is released on
// return.
GPtr<GdkPixbuf> decodePNG(const std::string& png) {
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return GPtr<GdkPixbuf>(pb ? GDK_PIXBUF(g_object_ref(pb)) : nullptr);
}

Rgba pixel(GdkPixbuf* pb, int x, int y) {
  // Rows may be padded, so the offset uses the rowstride and not width times channels. A picture
  // with three channels has no alpha byte and is reported as opaque.
  const guchar* p = gdk_pixbuf_read_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) +
                    x * gdk_pixbuf_get_n_channels(pb);
  return {p[0], p[1], p[2], gdk_pixbuf_get_n_channels(pb) == 4 ? p[3] : 255};
}

// The middle pixel of an icon: the colour of a solid source picture.
Rgba middle(const std::string& png) {
  auto pb = decodePNG(png);
  // Bytes that don't decode give transparent black, so a comparison with an opaque colour fails
  // instead of crashing.
  if (!pb) return {};
  return pixel(pb.get(), gdk_pixbuf_get_width(pb.get()) / 2, gdk_pixbuf_get_height(pb.get()) / 2);
}

// The colour is packed as 0xRRGGBBAA, so 0xff0000ff is opaque red. The function returns void
// because ASSERT_TRUE needs that; a failed assertion leaves this helper only, not the calling
// test.
void savePicture(const std::string& file, int w, int h, guint32 rgba, const char* type = "png") {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  GPtr<GdkPixbuf> pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h));
  gdk_pixbuf_fill(pb.get(), rgba);
  ASSERT_TRUE(gdk_pixbuf_save(pb.get(), file.c_str(), type, nullptr, nullptr)) << file;
}

void saveSvg(const std::string& file, const char* colour) {
  writeFile(file, std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                              "<rect width='16' height='16' fill='") + colour + "'/></svg>");
}

std::string entry(const std::string& icon) {
  std::string text = "[Desktop Entry]\nType=Application\nName=App\nExec=sh\n";
  // An empty name leaves the Icon line out altogether, which is how the tests obtain the generic
  // icon to compare with.
  if (!icon.empty()) text += "Icon=" + icon + "\n";
  return text;
}

// A PNG that claims width x height in its header and holds almost nothing:
// what a decompression bomb looks like before it is decoded.
std::string claimedPNG(uint32_t width, uint32_t height) {
  GPtr<GdkPixbuf> pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1));
  gdk_pixbuf_fill(pb.get(), 0xff0000ff);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb.get(), &buf, &len, "png", nullptr, nullptr);
  // The bytes are copied before g_free, because the buffer belongs to the caller of
  // gdk_pixbuf_save_to_buffer.
  std::string png(buf, len);
  g_free(buf);
  // IHDR's data starts at 16: width and height, big-endian, then its CRC.
  auto put = [&](size_t at, uint32_t v) {
    // The highest byte goes first: 30000 is 0x7530 and is written as 00 00 75 30.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  };
  put(16, width);
  put(20, height);
  uint32_t crc = 0xffffffffu;
  // The CRC covers the chunk's type and its 13 data bytes, 12 to 28, but not the length before
  // them. It has to be worked out again after the new sizes are in, or a decoder could reject the
  // header as corrupt before it ever looks at the claimed size.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put(29, crc ^ 0xffffffffu);
  return png;
}

// A data folder of one's own, with the machine's themes still behind it.
struct IconWorld {
  // Declared before icons, so it is destroyed after this object's reference to the provider is
  // dropped.
  TempDir dir{"file-icons"};
  std::shared_ptr<FileIcons> icons;

  IconWorld() {
    FileIconsOptions o;
    o.cacheHome = dir / "cache";
    o.pixelSize = kSize;
    // The test's own folders come before the system folder of the same kind, so a picture planted
    // here is met first while the machine's themes can still supply the generic icon.
    o.iconFolders = {dir / "data/icons", "/usr/share/icons", dir / "data/pixmaps", "/usr/share/pixmaps"};
    icons = NewLinuxFileIcons(o);
  }
  std::string iconOf(const std::string& desktopEntry) {
    // The counter gives every call a new file name (apps/0.desktop, apps/1.desktop and so on), so
    // an answer kept for an earlier path can't be mistaken for a lookup.
    std::string file = dir / ("apps/" + std::to_string(next_++) + ".desktop");
    writeFile(file, desktopEntry);
    auto png = icons->IconPNG(file, false);
    EXPECT_TRUE(png.ok()) << png.message();
    // A failure is recorded above and comes back as an empty string, which middle() reads as
    // transparent black.
    return png.ok() ? *png : std::string();
  }
  int next_ = 0;
};

TEST(FileIconLookup, AnEntrysOwnIconWinsOverTheGenericOneWhereverItLives) {
  IconWorld w;
  savePicture(w.dir / "data/icons/hicolor/48x48/apps/red-app.png", 48, 48, 0xff0000ff);
  saveSvg(w.dir / "data/icons/hicolor/scalable/apps/green-app.svg", "#00ff00");
  savePicture(w.dir / "data/pixmaps/blue-app.png", 32, 32, 0x0000ffff);
  savePicture(w.dir / "elsewhere/yellow.png", 40, 40, 0xffff00ff);
  savePicture(w.dir / "data/icons/hicolor/64x64/apps/magenta-app.png", 64, 64, 0xff00ffff);
  // hicolor needs its index to be a theme at all.
  writeFile(w.dir / "data/icons/hicolor/index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,64x64/apps,scalable/apps\n"
            "[48x48/apps]\nSize=48\nType=Threshold\n[64x64/apps]\nSize=64\nType=Threshold\n"
            "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");

  std::string generic = w.iconOf(entry(""));
  // Checked first because the comparison with generic further down would prove nothing if both
  // strings were empty.
  ASSERT_FALSE(generic.empty());
  struct Case {
    const char* what;
    std::string icon;
    Rgba colour;
  } cases[] = {
      {"hicolor PNG", "red-app", {255, 0, 0, 255}},
      {"hicolor scalable SVG", "green-app", {0, 255, 0, 255}},
      {"pixmaps", "blue-app", {0, 0, 255, 255}},
      {"absolute path", w.dir / "elsewhere/yellow.png", {255, 255, 0, 255}},
      {"name with its extension", "magenta-app.png", {255, 0, 255, 255}},
  };
  // Each source is one flat colour that no other case uses, so the middle pixel tells which file
  // was picked. The sources are 32 to 64 pixels wide or scalable, yet each answer must be kSize
  // wide.
  for (const auto& c : cases) {
    std::string png = w.iconOf(entry(c.icon));
    EXPECT_EQ(middle(png), c.colour) << c.what;
    auto pb = decodePNG(png);
    ASSERT_TRUE(pb) << c.what;
    EXPECT_EQ(gdk_pixbuf_get_width(pb.get()), kSize) << c.what;
  }
  // Unknown icons fall back to the generic one, which the machine's theme
  // (Adwaita, still in the search path) draws: not blank, not one of ours.
  EXPECT_EQ(w.iconOf(entry("no-such-icon-anywhere")), generic);
  // This rules out a blank picture and also one that doesn't decode, since middle() gives alpha 0
  // for both.
  EXPECT_NE(middle(generic).a, 0);
}

TEST(FileIconLookup, FilesNamedAsIconsThatMustNotBeDecoded) {
  IconWorld w;
  std::string generic = w.iconOf(entry(""));
  std::string fifo = w.dir / "fifo.png";
  // A plain open of a FIFO for reading blocks until a writer appears, and none ever does here.
  // Code that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Decoded at four bytes a pixel, 30000 x 30000 would take 3.6 GB, while the file itself is tiny.
  writeFile(w.dir / "bomb.png", claimedPNG(30000, 30000));
  writeFile(w.dir / "garbage.png", "not a picture at all");
  for (const char* name : {"fifo.png", "bomb.png", "garbage.png", "missing.png"}) {
    // Never blocks, never allocates the claimed picture: the generic icon stands in.
    EXPECT_EQ(w.iconOf(entry(w.dir / name)), generic) << name;
  }
  // The same variable serves both calls. It holds TooLarge after the first, so NotRegular
  // afterwards must have been set by the second.
  DecodeFailure why = DecodeFailure::None;
  EXPECT_FALSE(decodeImageFile(w.dir / "bomb.png", 64, kIconFileLimits, &why).ok());
  EXPECT_EQ(why, DecodeFailure::TooLarge);
  EXPECT_FALSE(decodeImageFile(fifo, 64, kPhotoLimits, &why).ok());
  EXPECT_EQ(why, DecodeFailure::NotRegular);
}

TEST(FileIconLookup, PixelSizeFollowsTheScreenScale) {
  EXPECT_EQ(IconPixelSizeForScale(1), 64);
  // The sizes go in steps: 64 x 1.25 is 80, which becomes 96. A scale of 8 would give 512 but
  // stops at 256, and a scale of 0 counts as 1.
  EXPECT_EQ(IconPixelSizeForScale(1.25), 96);
  EXPECT_EQ(IconPixelSizeForScale(2), 128);
  EXPECT_EQ(IconPixelSizeForScale(8), 256);
  EXPECT_EQ(IconPixelSizeForScale(0), 64);
  auto icons = NewLinuxFileIcons();
  // The result tells whether the size changed, so setting the same scale again gives false.
  EXPECT_TRUE(icons->SetScreenScale(2));
  EXPECT_FALSE(icons->SetScreenScale(2));
  auto png = icons->IconPNG("/nowhere/report.pdf", false);
  ASSERT_TRUE(png.ok()) << png.message();
  EXPECT_EQ(gdk_pixbuf_get_width(decodePNG(*png).get()), 128);
}

// Collects the reported paths. Pictures are made in the background, so a call may arrive on
// another thread than the test's, and the mutex guards the list on both sides.
struct Told final : IconListener {
  std::mutex mu;
  std::vector<std::string> paths;
  void IconsChanged(const std::vector<std::string>& p) override {
    std::lock_guard lock(mu);
    paths.insert(paths.end(), p.begin(), p.end());
  }
  size_t count() {
    std::lock_guard lock(mu);
    return paths.size();
  }
};

std::string optionOf(const std::string& file, const char* key) {
  GPtr<GdkPixbuf> pb(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  // A file that can't be read and a file without the key give different texts, so a failed
  // comparison shows which of the two happened.
  if (!pb) return "<unreadable>";
  const gchar* v = gdk_pixbuf_get_option(pb.get(), key);
  return v ? v : "<none>";
}

int64_t mtimeOf(const std::string& file) {
  struct stat st{};
  ::stat(file.c_str(), &st);
  // Whole seconds, as Thumb::MTime stores them, and of the target if the path is a link. Two
  // writes within one second look the same here. A failed stat leaves the zero set above.
  return st.st_mtim.tv_sec;
}

TEST(Thumbnails, APhotoShowsItsPictureFromTheSharedCache) {
  IconWorld w;
  Told told;
  w.icons->AddListener(&told);
  std::string photo = w.dir / "Desktop/holiday.png";
  savePicture(photo, 400, 300, 0x2080c0ff);

  // The first answer never waits: the type's icon, the thumbnail comes later.
  auto first = w.icons->IconPNG(photo, false);
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_NE(middle(*first), (Rgba{0x20, 0x80, 0xc0, 255}));
  w.icons->WaitForPictures();
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(told.paths[0], photo);

  auto second = w.icons->IconPNG(photo, false);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(middle(*second), (Rgba{0x20, 0x80, 0xc0, 255}));

  // A second cache object over the same folder works out where the provider must have put its
  // file, so the test checks what other programs would find there.
  std::string uri = ThumbnailCache::uriOf(photo);
  ThumbnailCache cache(w.dir / "cache");
  std::string thumb = cache.thumbnailPath(uri, 128);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(thumb.rfind(w.dir / "cache/thumbnails/normal/", 0), 0u) << thumb;
  EXPECT_EQ(optionOf(thumb, "tEXt::Thumb::URI"), uri);
  EXPECT_EQ(optionOf(thumb, "tEXt::Thumb::MTime"), std::to_string(mtimeOf(photo)));
  GPtr<GdkPixbuf> tp(gdk_pixbuf_new_from_file(thumb.c_str(), nullptr));
  ASSERT_TRUE(tp);
  EXPECT_EQ(gdk_pixbuf_get_width(tp.get()), 128);  // the longer side, per the normal size
  struct stat st{};
  ASSERT_EQ(::stat(thumb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A changed photo gets a new thumbnail.
  savePicture(photo, 400, 300, 0xc04010ff);
  // The rewrite may fall in the same second as the first one, and the stored MTime would then
  // still match. Ten seconds more makes the change certain to be seen.
  desktop::testing::setMtime(photo, mtimeOf(photo) + 10);
  (void)w.icons->IconPNG(photo, false);
  w.icons->WaitForPictures();
  // The listener's list is never cleared, so 2 means one more report since the first thumbnail.
  EXPECT_EQ(told.count(), 2u);
  EXPECT_EQ(middle(*w.icons->IconPNG(photo, false)), (Rgba{0xc0, 0x40, 0x10, 255}));
  EXPECT_EQ(optionOf(thumb, "tEXt::Thumb::MTime"), std::to_string(mtimeOf(photo)));
  // The provider was given a plain pointer, and told is destroyed before w, so it is taken off the
  // list while both still exist.
  w.icons->RemoveListener(&told);
}

TEST(Thumbnails, AThumbnailAnotherProgramMadeIsUsedAsItIs) {
  IconWorld w;
  std::string photo = w.dir / "Desktop/scan.jpg";
  writeFile(photo, "bytes only a thumbnailer elsewhere could read");
  ThumbnailCache cache(w.dir / "cache");
  GPtr<GdkPixbuf> pic(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 100, 50));
  gdk_pixbuf_fill(pic.get(), 0x10e020ff);
  // The thumbnail is stored under the photo's current time, so the photo must be written first. As
  // the photo's bytes don't decode, the green below can come only from this thumbnail, and it must
  // be there in the first answer, without WaitForPictures.
  ASSERT_TRUE(cache.store(photo, mtimeOf(photo), 0, "image/jpeg", pic.get(), 128).ok());
  EXPECT_EQ(middle(*w.icons->IconPNG(photo, false)), (Rgba{0x10, 0xe0, 0x20, 255}));
}

TEST(Thumbnails, WhatIsNotAValidPictureKeepsTheTypeIconAndIsNotTriedAgain) {
  IconWorld w;
  Told told;
  w.icons->AddListener(&told);
  std::string corrupt = w.dir / "Desktop/broken.png";
  // The eight signature bytes are right, so the file passes for a PNG until its first chunk is
  // read.
  writeFile(corrupt, "\x89PNG\r\n\x1a\n then nothing that decodes");
  std::string bomb = w.dir / "Desktop/bomb.png";
  writeFile(bomb, claimedPNG(30000, 30000));
  std::string huge = w.dir / "Desktop/huge.jpg";
  writeFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{500} << 20), 0);  // sparse: 500 MB on paper
  std::string fifo = w.dir / "Desktop/pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  ThumbnailCache cache(w.dir / "cache");
  for (const auto& path : {corrupt, bomb, huge, fifo}) {
    auto png = w.icons->IconPNG(path, false);
    ASSERT_TRUE(png.ok()) << path << ": " << png.message();
  }
  w.icons->WaitForPictures();
  // Failures change no picture: nothing to tell.
  EXPECT_EQ(told.count(), 0u);
  // These two got as far as a decode attempt, so each leaves a failure record carrying the file's
  // time. That time is what later lets a changed file be tried again.
  for (const auto& path : {corrupt, bomb}) {
    std::string record = cache.failurePath(ThumbnailCache::uriOf(path));
    EXPECT_EQ(optionOf(record, "tEXt::Thumb::MTime"), std::to_string(mtimeOf(path))) << path;
    EXPECT_TRUE(cache.failedBefore(path, mtimeOf(path)));
  }
  // Never decoded at all: too large to read, or not a file.
  for (const auto& path : {huge, fifo}) {
    EXPECT_FALSE(cache.failedBefore(path, mtimeOf(path))) << path;
    EXPECT_FALSE(std::filesystem::exists(cache.thumbnailPath(ThumbnailCache::uriOf(path), 128))) << path;
  }
  // Asked again, the recorded failures are not queued again; a changed file is.
  auto before = std::filesystem::last_write_time(cache.failurePath(ThumbnailCache::uriOf(corrupt)));
  (void)w.icons->IconPNG(corrupt, false);
  w.icons->WaitForPictures();
  // Another attempt would write the record anew, so an unchanged write time shows that none was
  // made.
  EXPECT_EQ(std::filesystem::last_write_time(cache.failurePath(ThumbnailCache::uriOf(corrupt))), before);
  savePicture(corrupt, 30, 30, 0x808080ff);
  // The record still names the old time. With a later one it no longer applies, and the picture,
  // valid by now, is made and reported: the count goes from 0 to 1.
  desktop::testing::setMtime(corrupt, mtimeOf(corrupt) + 10);
  (void)w.icons->IconPNG(corrupt, false);
  w.icons->WaitForPictures();
  EXPECT_EQ(told.count(), 1u);
  w.icons->RemoveListener(&told);
}

TEST(Thumbnails, OnlyPicturesLoadersReadAreTreatedAsPhotos) {
  // Nothing exists under /x/, so the name alone has to decide, and the case of the extension must
  // not matter.
  for (const char* name : {"a.png", "b.JPG", "c.jpeg", "d.gif", "e.svg"})
    EXPECT_TRUE(looksLikeImage(std::string("/x/") + name)) << name;
  for (const char* name : {"a.txt", "b.pdf", "noextension", "c.desktop"})
    EXPECT_FALSE(looksLikeImage(std::string("/x/") + name)) << name;
}

}  // namespace
}  // namespace calventa::platform
