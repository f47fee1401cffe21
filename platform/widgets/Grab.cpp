#include "widgets/Grab.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstring>

#include "base/Exceptions.h"
#include "graphics/Bitmap.h"
#include "widgets/ControlWidget.h"
#include "widgets/Controls.h"

void GrabControl(TControl* control, TBitmap* bitmap)
{
    // The control's part of its window, so that what lies beneath a
    // transparent control and what covers it show as they do on screen.
    QRect area;
    QWidget* window = nullptr;
    if (control->HasWindow()) {
        QWidget* widget = TWidgetAccess::Widget(control);
        window = widget->window();
        area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    } else {
        // A graphic control: its place in the nearest window up its parents.
        QPoint offset(0, 0);
        TControl* windowed = control;
        while (!windowed->HasWindow()) {
            offset += QPoint(windowed->Left(), windowed->Top());
            windowed = windowed->Parent();
            if (windowed == nullptr)
                throw EInvalidOperation("A graphic control without a parent is not on the screen.");
        }
        QWidget* client = TWidgetAccess::ClientWidget(windowed);
        window = client->window();
        area = QRect(client->mapTo(window, offset), QSize(control->Width(), control->Height()));
    }
    const QImage image = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->ScanLine(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
}
