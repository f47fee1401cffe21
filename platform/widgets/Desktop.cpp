#include "widgets/Desktop.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

// xdg-open itself rather than QDesktopServices: the same opener on every
// platform plugin, the offscreen one included, which has no desktop services.
// A URI, since a name's bytes need not be text: it carries them all.
void OpenDocument(const String& fileName)
{
    const QStringList arguments{QString::fromLatin1(FileUri(fileName).c_str())};
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), arguments))
        throw Exception("Cannot open " + fileName + ": the desktop's opener xdg-open could not be started");
}
