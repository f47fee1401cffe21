#include "widgets/Grab.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstring>

#include "graphics/Bitmap.h"
#include "widgets/ControlWidget.h"

void GrabControl(TControl* control, TBitmap* bitmap)
{
    // The control's part of its window, so that what lies beneath a
    // transparent control and what covers it show as they do on screen.
    QWidget* widget = TWidgetAccess::Widget(control);
    QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage image = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->ScanLine(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
}
