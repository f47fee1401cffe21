/*
 * Keeps at most one Qt override cursor pushed for the whole application, with Shown recording its
 * shape; shapes without a case fall back to the arrow.
 */
#include "widgets/Cursors.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

TCursor Shown = crDefault;

Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crDefault: break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

void SetScreenCursor(TCursor cursor)
{
    if (cursor == Shown) return;
    // Pushing only from crDefault and popping only back to it keeps the override stack one deep.
    if (Shown == crDefault)
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    else if (cursor == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
    Shown = cursor;
}

TCursor ScreenCursor() { return Shown; }
