// Shell icons as 256 pixel PNGs: drawn with their alpha, cropped and
// centred, and the errors for paths the shell cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "desktop/digest.h"
#include "platform/windows/file_icons_windows.h"
#include "png_decode.h"
#include "shell_files.h"

namespace calventa::platform {
namespace {

using namespace testing;

TEST(WindowsIcons, PNGKeepsStraightAlphaExactly) {
  NRGBAImage image(3, 2);
  const uint8_t pixels[6][4] = {{200, 10, 20, 128}, {0, 0, 0, 0},     {255, 255, 255, 255},
                                {1, 2, 3, 1},       {90, 80, 70, 254}, {0, 0, 0, 0}};
  std::memcpy(image.pix.data(), pixels, sizeof pixels);
  auto png = encodePNG(image);
  ASSERT_TRUE(png.ok()) << png.message();
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  NRGBAImage back;
  ASSERT_TRUE(decodePNG(*png, back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pix, image.pix);
}

// A 32 pixel icon: colour bytes (with or without alpha) and a mask whose
// middle 16 pixels are opaque.
HICON makeIcon(uint8_t alpha) {
  std::vector<uint32_t> colour(32 * 32);
  std::vector<uint8_t> mask(32 * 4, 0xff);
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      colour[y * 32 + x] = (uint32_t{alpha} << 24) | 0x00ff0000;  // red
      mask[y * 4 + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = CreateBitmap(32, 32, 1, 32, colour.data());
  info.hbmMask = CreateBitmap(32, 32, 1, 1, mask.data());
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return icon;
}

TEST(WindowsIcons, OpacityFromAlphaOrElseFromTheMask) {
  struct Case {
    const char* name;
    uint8_t alpha, want;
  } cases[] = {{"no alpha channel", 0, 255}, {"half transparent", 128, 128}, {"opaque", 255, 255}};
  for (const auto& c : cases) {
    HICON icon = makeIcon(c.alpha);
    ASSERT_TRUE(icon) << c.name;
    auto image = iconImage(icon, 256);
    DestroyIcon(icon);
    ASSERT_TRUE(image.ok()) << c.name << ": " << image.message();
    const uint8_t* middle = image->at(128, 128);
    EXPECT_EQ(middle[0], 255) << c.name;
    EXPECT_EQ(middle[3], c.want) << c.name;
    EXPECT_EQ(image->at(10, 10)[3], 0) << c.name;
    EXPECT_EQ(image->at(245, 245)[3], 0) << c.name;
  }
}

class ShellIcons : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(dir), ec);
  }
  std::string dir = calventa::testing::makeTempFolder("calventa-icons");
  std::shared_ptr<FileIcons> icons = NewWindowsFileIcons();
};

TEST_F(ShellIcons, FilesFoldersAndShortcutsGiveCentredSquareIcons) {
  writeText(dir + "/notes.txt", "x");
  std::filesystem::create_directory(std::filesystem::u8path(dir + "/Ordner ü"));
  ASSERT_TRUE(writeLink(dir + "/Editor.lnk", {"C:\\windows\\notepad.exe", "", "", "", 0, ""}));
  struct Case {
    std::string path;
    bool isDirectory;
  } cases[] = {{dir + "/notes.txt", false}, {dir + "/Ordner ü", true}, {dir + "/Editor.lnk", false},
               {"C:\\windows\\notepad.exe", false}};
  for (const auto& c : cases) {
    auto uri = icons->IconDataURI(c.path, c.isDirectory);
    ASSERT_TRUE(uri.ok()) << c.path << ": " << uri.message();
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(uri->rfind(prefix, 0), 0u);
    auto png = icons->IconPNG(c.path, c.isDirectory);
    ASSERT_TRUE(png.ok()) << png.message();
    EXPECT_EQ(uri->substr(prefix.size()), desktop::base64(*png));
    NRGBAImage image;
    ASSERT_TRUE(decodePNG(*png, image)) << c.path;
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    PixelRect bounds;
    ASSERT_TRUE(iconOpaqueBounds(image, bounds)) << c.path << ": nothing drawn";
    // The longer side fills the 206 pixel box, at least 25 pixels from every edge.
    EXPECT_EQ(std::max(bounds.width(), bounds.height()), 206) << c.path;
    EXPECT_GE(bounds.x0, 25);
    EXPECT_GE(bounds.y0, 25);
    EXPECT_LE(bounds.x1, 231);
    EXPECT_LE(bounds.y1, 231);
    // Alpha kept: an edge that is neither wholly clear nor wholly opaque.
    bool partial = false;
    for (size_t i = 3; i < image.pix.size(); i += 4) partial = partial || (image.pix[i] > 0 && image.pix[i] < 255);
    EXPECT_TRUE(partial) << c.path;
  }
}

TEST_F(ShellIcons, PathsTheShellCannotTakeFail) {
  auto nul = icons->IconDataURI(std::string("C:\\a\0b", 6), false);
  ASSERT_FALSE(nul.ok());
  EXPECT_NE(nul.message().find("NUL"), std::string::npos);
  EXPECT_FALSE(icons->IconDataURI("", false).ok());
  auto missing = icons->IconDataURI(dir + "/no such file.txt", false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message().rfind("SHGetFileInfoW failed:", 0), 0u) << missing.message();
}

}  // namespace
}  // namespace calventa::platform
