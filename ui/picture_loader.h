// The installer's pictures (the message dialog's banner, the splash screen)
// at the size a window asks for: the stored scale nearest to it (100 % or
// 200 %, whichever the build carries), decoded and scaled to exactly that
// size (toolkit/picture_scaling.h). A size of another shape than the
// picture's is filled across its width, the aspect kept: rows that stand
// over are cut equally from top and bottom, rows missing are the picture's
// own top and bottom rows repeated (toolkit::FillWidth). A picture that is missing or damaged,
// or memory that cannot be had, gives no picture: the window shows without
// one.
#pragma once

#include "toolkit/picture_scaling.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

enum class PictureKind { kBanner, kSplash };

// The picture's size at 100 %, which the windows are laid out for; at
// another scale, ask LoadPicture for this size times the scale.
toolkit::PictureSize PictureSizeAt100(PictureKind kind);

// The picture at exactly |width| x |height| pixels (1 to 4096 each) as a
// 24-bit top-down DIB section; null on any failure.
toolkit::UniqueBitmap LoadPicture(PictureKind kind, int width, int height);

// Shows |bitmap| in the static picture control |control| (SS_BITMAP), or
// none when it is null. The control does not own the bitmap: keep it until
// the control is gone, or show another first.
void ShowPicture(HWND control, HBITMAP bitmap);

// Shows |kind| filling the client area of |control| (the banner, which
// spans its dialog at whatever width the dialog has), and keeps it in
// |held|; the old picture goes only once the control has let go of it.
void ShowPictureFilling(HWND control, PictureKind kind, toolkit::UniqueBitmap& held);

// Shows |kind| in |control| at its 100 % size scaled to |dpi|, and keeps it
// in |held|; the old picture goes only once the control has let go of it.
void ShowPictureAtDpi(HWND control, PictureKind kind, UINT dpi, toolkit::UniqueBitmap& held);

}  // namespace varnox::ui
