// Cropping, centring and bilinear scaling of icons.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "platform/icon_image.h"
#include "platform/linux/inventory_linux.h"
#include "fakes/inventory_support.h"

namespace calventa::platform {
namespace {

NRGBAImage square(int size, int x0, int y0, int w, int h, uint8_t r = 200, uint8_t a = 255) {
  NRGBAImage img(size, size);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = r, p[1] = 10, p[2] = 20, p[3] = a;
    }
  return img;
}

TEST(IconImage, OpaqueBounds) {
  PixelRect b;
  EXPECT_FALSE(iconOpaqueBounds(NRGBAImage(256, 256), b));
  ASSERT_TRUE(iconOpaqueBounds(square(256, 104, 100, 48, 30), b));
  EXPECT_EQ(b, (PixelRect{104, 100, 152, 130}));
}

TEST(IconImage, NormalisedPlacement) {
  struct Case {
    int x0, y0, w, h;
    PixelRect expected;
  } cases[] = {
      {104, 104, 48, 48, {25, 25, 231, 231}},    // a 48 px icon in a 256 frame
      {0, 0, 256, 256, {25, 25, 231, 231}},      // a full-size icon shrinks to the box
      {28, 78, 200, 100, {25, 76, 231, 179}},    // 200 x 100 gives 206 x 103 at (25, 76)
      {10, 10, 1, 1, {25, 25, 231, 231}},        // one pixel fills the box
  };
  for (const auto& c : cases) {
    NRGBAImage out = normalizeIconImage(square(256, c.x0, c.y0, c.w, c.h));
    PixelRect b;
    ASSERT_TRUE(iconOpaqueBounds(out, b));
    EXPECT_EQ(b, c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(out.width, 256);
    EXPECT_EQ(out.height, 256);
  }
}

TEST(IconImage, FullyTransparentStaysUnchanged) {
  NRGBAImage empty(256, 256);
  NRGBAImage out = normalizeIconImage(empty);
  EXPECT_EQ(out.pix, empty.pix);
}

TEST(IconImage, AlphaWeightedSampling) {
  // A lone half-transparent pixel keeps its colour and alpha.
  NRGBAImage src = square(4, 1, 1, 1, 1, 200, 128);
  NRGBAImage dst(4, 4);
  resizeNRGBA(dst, PixelRect{0, 0, 1, 1}, src, PixelRect{1, 1, 2, 2});
  EXPECT_EQ(dst.at(0, 0)[0], 200);
  EXPECT_EQ(dst.at(0, 0)[3], 128);
  // Four transparent samples give transparent black, not the source colour.
  NRGBAImage clear(4, 4);
  clear.at(0, 0)[0] = 255;
  dst.at(1, 1)[0] = 77;
  dst.at(1, 1)[3] = 77;
  resizeNRGBA(dst, PixelRect{1, 1, 2, 2}, clear, PixelRect{0, 0, 2, 2});
  EXPECT_EQ(dst.at(1, 1)[0], 0);
  EXPECT_EQ(dst.at(1, 1)[3], 0);
  // Corner-aligned: the ends of a row map onto the ends of the source.
  NRGBAImage row(3, 1);
  row.at(0, 0)[0] = 0, row.at(0, 0)[3] = 255;
  row.at(2, 0)[0] = 240, row.at(2, 0)[3] = 255;
  row.at(1, 0)[0] = 120, row.at(1, 0)[3] = 255;
  NRGBAImage wide(5, 1);
  resizeNRGBA(wide, PixelRect{0, 0, 5, 1}, row, PixelRect{0, 0, 3, 1});
  EXPECT_EQ(wide.at(0, 0)[0], 0);
  EXPECT_EQ(wide.at(1, 0)[0], 60);
  EXPECT_EQ(wide.at(4, 0)[0], 240);
  // Nothing happens for empty rectangles.
  resizeNRGBA(wide, PixelRect{0, 0, 0, 1}, row, PixelRect{0, 0, 3, 1});
}

// Decodes a data URI back into a pixbuf.
GdkPixbuf* decode(const std::string& uri) {
  const std::string prefix = "data:image/png;base64,";
  if (uri.rfind(prefix, 0) != 0) return nullptr;
  gsize len = 0;
  guchar* png = g_base64_decode(uri.c_str() + prefix.size(), &len);
  GInputStream* in = g_memory_input_stream_new_from_data(png, len, g_free);
  GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  return pb;
}

// Drawn at the largest size (a screen scale of 4): the geometry of a 256 px frame.
std::shared_ptr<FileIcons> largestIcons() {
  FileIconsOptions o;
  o.pixelSize = kIconSize;
  return NewLinuxFileIcons(o);
}

TEST(FileIcons, ThemedIconsWithoutADisplay) {
  auto icons = largestIcons();
  for (auto [path, dir] : {std::pair<std::string, bool>{"/nowhere/report.pdf", false},
                           {"/nowhere/folder", true},
                           {"/nowhere/noextension", false}}) {
    auto uri = icons->IconDataURI(path, dir);
    ASSERT_TRUE(uri.ok()) << path << ": " << uri.message();
    GdkPixbuf* pb = decode(*uri);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pb), 256);
    EXPECT_EQ(gdk_pixbuf_get_height(pb), 256);
    g_object_unref(pb);
  }
  EXPECT_FALSE(icons->IconDataURI(std::string("/a\0b", 4), false).ok());
}

TEST(FileIcons, EntryIconFromAnImageFileIsCroppedAndCentred) {
  desktop::testing::TempDir dir;
  // A 48 x 24 opaque image: it comes out 206 x 103, centred.
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 24);
  gdk_pixbuf_fill(image, 0xc83214ff);
  std::string png = dir / "logo.png";
  ASSERT_TRUE(gdk_pixbuf_save(image, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(image);
  desktop::testing::writeFile(dir / "app.desktop",
                              "[Desktop Entry]\nType=Application\nName=App\nExec=sh\nIcon=" + png + "\n");
  auto uri = largestIcons()->IconDataURI(dir / "app.desktop", false);
  ASSERT_TRUE(uri.ok()) << uri.message();
  GdkPixbuf* pb = decode(*uri);
  ASSERT_NE(pb, nullptr);
  NRGBAImage img(256, 256);
  ASSERT_EQ(gdk_pixbuf_get_width(pb), 256);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pb), 4);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 4; ++c) img.at(x, y)[c] = px[y * stride + x * 4 + c];
  g_object_unref(pb);
  PixelRect b;
  ASSERT_TRUE(iconOpaqueBounds(img, b));
  EXPECT_EQ(b, (PixelRect{25, 76, 231, 179}));
  EXPECT_EQ(img.at(128, 128)[0], 0xc8);
  EXPECT_EQ(img.at(128, 128)[3], 0xff);
}

}  // namespace
}  // namespace calventa::platform
