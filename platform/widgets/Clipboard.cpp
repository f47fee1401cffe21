/*
 * Puts a list of file paths on the system clipboard in three formats at once: a URI list, a
 * file-manager copy list and plain text. Each path is turned into a file URI once and appended to
 * the first two byte arrays. The raw path bytes are joined into the third. A single QMimeData
 * carries all three, and ownership of it passes to the clipboard.
 */
#include "widgets/Clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include "base/SysUtils.h"
#include "widgets/Application.h"

void CopyFilesToClipboard(const std::vector<String>& paths)
{
    // The clipboard is reached through QApplication, so the application must be set up first.
    Application->Initialize();
    QByteArray uriList;
    // The list starts with the verb, then one URI per line with no trailing newline: two paths
    // give "copy", newline, first URI, newline, second URI.
    QByteArray copied = "copy";
    QByteArray text;
    for (const String& path : paths) {
        const QByteArray uri = QByteArray::fromStdString(FileUri(path));
        // The lines of a URI list end in CR LF.
        uriList += uri + "\r\n";
        copied += "\n" + uri;
        // The newline goes only between paths, so one path gives exactly its own bytes and an
        // empty list gives empty text.
        if (!text.isEmpty()) text += '\n';
        text += QByteArray::fromStdString(path);
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    // The path bytes are decoded with the local file-name encoding, not taken as Latin-1.
    data->setText(QFile::decodeName(text));
    QApplication::clipboard()->setMimeData(data);
}
