// PNG bytes back into pixels through WIC, for checking what was encoded.
#pragma once

#include <windows.h>
// windows.h first
#include <wincodec.h>

#include <string>

#include "platform/icon_image.h"
#include "platform/windows/com_apartment.h"

namespace calventa::platform::testing {

// Decodes the first frame of a PNG into RGBA pixels by passing it through a WIC stream, decoder,
// frame and format converter in turn. A failed step returns false, and the output image is
// replaced only once the converter is ready. The apartment is declared before the COM pointers so
// that it is destroyed after them.
inline bool decodePNG(const std::string& png, NRGBAImage& out) {
  win::ComApartment apartment;
  win::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.outVoid())))
    return false;
  win::ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out()))) return false;
  // The stream reads straight from the string's memory without copying it, so the bytes must stay
  // in place until decoding ends.
  if (FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.data())),
                                          static_cast<DWORD>(png.size()))))
    return false;
  win::ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out())))
    return false;
  win::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
  win::ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out()))) return false;
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT w = 0, h = 0;
  converter->GetSize(&w, &h);
  out = NRGBAImage(static_cast<int>(w), static_cast<int>(h));
  // A row takes four bytes per pixel with no padding, so a 16 pixel wide image has a stride of 64.
  if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(out.pix.size()), out.pix.data())))
    return false;
  // WIC delivers B, G, R, A; swapping bytes 0 and 2 of each pixel gives R, G, B, A.
  for (size_t i = 0; i < out.pix.size(); i += 4) std::swap(out.pix[i], out.pix[i + 2]);
  return true;
}

}  // namespace calventa::platform::testing
