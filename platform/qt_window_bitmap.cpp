#include "platform/qt_window_bitmap.h"

#include <QPixmap>
#include <QWidget>

#include "platform/qt_raster_dc.h"

std::unique_ptr<DeviceContext> CaptureWindowBitmap(QWidget* window)
{
    if (!window)
        return nullptr;
    // The widget's rectangle is its client area: frames belong to the
    // parent window.
    const QPixmap copy = window->grab();
    if (copy.isNull())
        return nullptr;
    return std::make_unique<QtRasterDC>(copy.toImage(), window->logicalDpiX());
}
