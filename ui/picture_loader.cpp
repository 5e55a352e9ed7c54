#include "ui/picture_loader.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "res/resource.h"
#include "toolkit/picture_format.h"
#include "toolkit/win32/dpi.h"

namespace varnox::ui {

namespace {

constexpr wchar_t kPictureType[] = L"PICTURE";
constexpr bool NamesThePictureType() {
  for (std::size_t i = 0; i < std::size(kPictureType); ++i) {
    if (static_cast<char16_t>(kPictureType[i]) != toolkit::kPictureResourceType[i]) return false;
  }
  return std::size(kPictureType) == std::size(toolkit::kPictureResourceType);
}
static_assert(NamesThePictureType());

struct StoredScales {
  int ids[2];
};

StoredScales ScalesOf(PictureKind kind) {
  return kind == PictureKind::kBanner ? StoredScales{{IDP_BANNER_100, IDP_BANNER_200}}
                                      : StoredScales{{IDP_SPLASH_100, IDP_SPLASH_200}};
}

// The resource's bytes, mapped with the module for as long as it is loaded;
// empty when it is missing.
std::span<const std::uint8_t> ResourceBytes(HMODULE module, int id) {
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), kPictureType);
  if (!found) return {};
  const HGLOBAL loaded = ::LoadResource(module, found);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return {static_cast<const std::uint8_t*>(bytes), ::SizeofResource(module, found)};
}

}  // namespace

toolkit::PictureSize PictureSizeAt100(PictureKind kind) {
  return kind == PictureKind::kBanner ? toolkit::PictureSize{BANNER_WIDTH, BANNER_HEIGHT}
                                      : toolkit::PictureSize{SPLASH_WIDTH, SPLASH_HEIGHT};
}

toolkit::UniqueBitmap LoadPicture(PictureKind kind, int width, int height) {
  if (width < 1 || width > toolkit::kMaxPictureSide || height < 1 || height > toolkit::kMaxPictureSide) return {};
  const HMODULE module = ::GetModuleHandleW(nullptr);
  std::span<const std::uint8_t> stored[2];
  toolkit::PictureSize sizes[2];
  std::size_t count = 0;
  for (int id : ScalesOf(kind).ids) {
    const std::span<const std::uint8_t> bytes = ResourceBytes(module, id);
    const auto header = toolkit::ReadPictureHeader(bytes);
    if (!header) continue;
    stored[count] = bytes;
    sizes[count] = {header->width, header->height};
    ++count;
  }
  if (count == 0) return {};
  const std::size_t nearest = toolkit::NearestPictureSize({sizes, count}, {width, height});
  const auto picture = toolkit::DecodePicture(stored[nearest]);
  if (!picture) return {};

  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top row first, as the picture's rows run
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  toolkit::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return {};
  // A DIB's rows are padded to whole 4-byte words.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  // Across the box's whole width; a box of another shape gets the middle
  // rows of the picture, or the picture between its own edge rows.
  const toolkit::WidthFilling filling = toolkit::FillWidth({picture->width, picture->height}, {width, height});
  const std::size_t sourceStride = static_cast<std::size_t>(picture->width) * 3;
  const toolkit::PixelArea& shown = filling.shown;
  const toolkit::PixelRows source{picture->pixels.data() + static_cast<std::size_t>(shown.top) * sourceStride +
                                      static_cast<std::size_t>(shown.left) * 3,
                                  shown.width, shown.height, sourceStride};
  auto* rows = static_cast<std::uint8_t*>(bits);
  if (!toolkit::ScalePixels(source, {rows + static_cast<std::size_t>(filling.top) * stride, width, filling.height,
                                     stride})) {
    return {};
  }
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < filling.top; ++y) {
    std::memcpy(rows + static_cast<std::size_t>(y) * stride, rows + static_cast<std::size_t>(filling.top) * stride, row);
  }
  const int last = filling.top + filling.height - 1;
  for (int y = last + 1; y < height; ++y) {
    std::memcpy(rows + static_cast<std::size_t>(y) * stride, rows + static_cast<std::size_t>(last) * stride, row);
  }
  return bitmap;
}

void ShowPicture(HWND control, HBITMAP bitmap) {
  ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

void ShowPictureAtDpi(HWND control, PictureKind kind, UINT dpi, toolkit::UniqueBitmap& held) {
  const toolkit::PictureSize at100 = PictureSizeAt100(kind);
  toolkit::UniqueBitmap scaled =
      LoadPicture(kind, toolkit::ScaleToDpi(at100.width, dpi), toolkit::ScaleToDpi(at100.height, dpi));
  ShowPicture(control, scaled.get());
  held = std::move(scaled);
}

void ShowPictureFilling(HWND control, PictureKind kind, toolkit::UniqueBitmap& held) {
  RECT inside{};
  ::GetClientRect(control, &inside);
  toolkit::UniqueBitmap filling = LoadPicture(kind, inside.right, inside.bottom);
  ShowPicture(control, filling.get());
  held = std::move(filling);
}

}  // namespace varnox::ui
