// A copy of a window's client area as a bitmap.
//
//   CaptureWindowBitmap   the client area as a new pixel surface
//
// A bitmap here is a pixel surface (DeviceContext), as CopyBitmapToDib
// takes it. The window paints itself into the copy (QWidget::grab), so
// what other windows cover is still in it; the copy is in device pixels
// at the window's logical resolution.
#pragma once

#include <memory>

#include "platform/dc.h"

class QWidget;

// A new surface of the client area's size holding its pixels, owned by the
// caller; null for no window or a client area without pixels.
[[nodiscard]] std::unique_ptr<DeviceContext> CaptureWindowBitmap(QWidget* window);
