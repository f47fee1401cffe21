#include "widgets/Desktop.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "base/Exceptions.h"

// xdg-open itself rather than QDesktopServices: the same opener on every
// platform plugin, the offscreen one included, which has no desktop services.
void OpenDocument(const String& fileName)
{
    const QStringList arguments{QString::fromStdString(fileName)};
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), arguments))
        throw Exception("Cannot open " + fileName + ": the desktop's opener xdg-open could not be started");
}
