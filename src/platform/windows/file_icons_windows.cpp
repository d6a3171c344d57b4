// The shell's icon of a path: the largest the system image list offers
// (jumbo, then extra large), drawn into a 256 pixel 32-bit bitmap with its
// alpha, cropped and centred (platform/icon_image.h), encoded by WIC.
#include <windows.h>
// windows.h first
#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/strings.h"
#include "desktop/digest.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/file_icons_windows.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

std::string lastError() { return win::errorText(GetLastError()); }
std::string hrText(HRESULT hr) { return win::errorText(static_cast<DWORD>(hr)); }

class Icon {
 public:
  explicit Icon(HICON h = nullptr) : h_(h) {}
  ~Icon() {
    if (h_) DestroyIcon(h_);
  }
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  HICON get() const { return h_; }

 private:
  HICON h_;
};

// The icon at index in the largest system image list there is; null when
// neither list gives it.
HICON systemImageListIcon(int index) {
  for (int size : {SHIL_JUMBO, SHIL_EXTRALARGE}) {
    win::ComPtr<IImageList> list;
    if (FAILED(SHGetImageList(size, __uuidof(IImageList), list.outVoid())) || !list.get()) continue;
    HICON icon = nullptr;
    if (SUCCEEDED(list->GetIcon(index, ILD_TRANSPARENT, &icon)) && icon) return icon;
  }
  return nullptr;
}

// Draws into a fresh top-down 32-bit bitmap whose bytes start as fill; the
// pixels come back in their blue-green-red-alpha order.
Result<std::vector<uint8_t>> drawInto(HICON icon, int size, UINT flags, uint8_t fill) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return errorf("CreateCompatibleDC failed: %s", lastError().c_str());
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    std::string why = lastError();
    DeleteDC(dc);
    return errorf("CreateDIBSection failed: %s", why.c_str());
  }
  const size_t bytes = static_cast<size_t>(size) * size * 4;
  std::memset(bits, fill, bytes);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  Result<std::vector<uint8_t>> out = Error("DrawIconEx failed");
  if (!DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, flags)) {
    out = errorf("DrawIconEx failed: %s", lastError().c_str());
  } else {
    GdiFlush();
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    out = std::vector<uint8_t>(p, p + bytes);
  }
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

}  // namespace

Result<NRGBAImage> iconImage(HICON icon, int size) {
  auto drawn = drawInto(icon, size, DI_NORMAL, 0);
  if (!drawn) return drawn.error();
  const std::vector<uint8_t>& src = *drawn;
  NRGBAImage image(size, size);
  bool anyAlpha = false;
  for (size_t i = 0; i < image.pix.size(); i += 4) {
    image.pix[i] = src[i + 2];
    image.pix[i + 1] = src[i + 1];
    image.pix[i + 2] = src[i];
    image.pix[i + 3] = src[i + 3];
    anyAlpha = anyAlpha || src[i + 3] != 0;
  }
  if (anyAlpha) {
    // Blending onto the clear bitmap left the colours premultiplied; the PNG
    // holds them straight, or soft edges would turn dark.
    for (size_t i = 0; i < image.pix.size(); i += 4) {
      const unsigned a = image.pix[i + 3];
      if (a == 0 || a == 255) continue;
      for (size_t k = 0; k < 3; ++k)
        image.pix[i + k] = static_cast<uint8_t>(std::min(255u, (image.pix[i + k] * 255u + a / 2) / a));
    }
    return image;
  }
  // An icon without an alpha channel (colours and a mask, as older programs
  // ship them) draws with alpha 0 everywhere: its mask says what is opaque.
  auto mask = drawInto(icon, size, DI_MASK, 0xff);
  if (!mask) return image;
  for (size_t i = 0; i < image.pix.size(); i += 4)
    image.pix[i + 3] = (*mask)[i] == 0 && (*mask)[i + 1] == 0 && (*mask)[i + 2] == 0 ? 255 : 0;
  return image;
}

namespace {

class WindowsFileIcons final : public FileIcons {
 public:
  Result<std::string> IconDataURI(const std::string& path, bool isDirectory) override {
    auto png = IconPNG(path, isDirectory);
    if (!png) return png.error();
    return "data:image/png;base64," + desktop::base64(*png);
  }

  Result<std::string> IconPNG(const std::string& path, bool) override {
    if (path.find('\0') != std::string::npos) return Error("icon for path: path contains a NUL character");
    if (path.empty()) return Error("icon for path: empty path");
    win::ComApartment apartment;
    if (Status st = apartment.status(); !st) return st.error();
    std::wstring w = win::wide(path);
    for (auto& c : w)
      if (c == L'/') c = L'\\';
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(w.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SYSICONINDEX) ||
        !info.hIcon)
      return errorf("SHGetFileInfoW failed: %s", lastError().c_str());
    Icon shellIcon(info.hIcon);
    // The ordinary large icon when no image list has the index.
    Icon listIcon(systemImageListIcon(info.iIcon));
    auto image = iconImage(listIcon.get() ? listIcon.get() : shellIcon.get(), kIconSize);
    if (!image) return image.error();
    return encodePNG(normalizeIconImage(*image));
  }
};

}  // namespace

Result<std::string> encodePNG(const NRGBAImage& image) {
  win::ComApartment apartment;
  if (Status st = apartment.status(); !st) return st.error();
  win::ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.outVoid());
  if (FAILED(hr)) return errorf("WIC factory: %s", hrText(hr).c_str());
  win::ComPtr<IStream> stream;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
  if (FAILED(hr)) return errorf("PNG stream: %s", hrText(hr).c_str());
  win::ComPtr<IWICBitmapEncoder> encoder;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  win::ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.out(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
  // Straight (not premultiplied) alpha in blue-green-red order: the PNG
  // encoder's own layout, so nothing is converted on the way.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    std::vector<uint8_t> bgra(image.pix);
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    const UINT stride = static_cast<UINT>(image.width) * 4;
    hr = frame->WritePixels(static_cast<UINT>(image.height), stride, static_cast<UINT>(bgra.size()),
                            bgra.data());
  }
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return errorf("PNG encoding failed: %s", hrText(hr).c_str());
  HGLOBAL memory = nullptr;
  hr = GetHGlobalFromStream(stream.get(), &memory);
  if (FAILED(hr)) return errorf("PNG stream: %s", hrText(hr).c_str());
  STATSTG stat{};
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return errorf("PNG stream: %s", hrText(hr).c_str());
  const void* data = GlobalLock(memory);
  if (!data) return errorf("PNG stream: %s", lastError().c_str());
  std::string out(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return out;
}

std::shared_ptr<FileIcons> NewWindowsFileIcons() { return std::make_shared<WindowsFileIcons>(); }

}  // namespace calventa::platform
