#include "widgets/Desktop.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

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

namespace {

// Whether the user's own trash folder is there, made now when it is not
// (the data folder with it, private as the base directory rules ask). Qt
// falls back to it for a file on any device; when it cannot make it, Qt
// 6.4 moves the file into the current directory instead, so without it
// nothing is moved.
bool HomeTrashReady()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return false;
    if (!QFileInfo(data).isDir()) {
        if (!QDir().mkpath(data)) return false;
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString trash = data + QStringLiteral("/Trash");
    if (!QFileInfo(trash).isDir()) QDir(data).mkdir(QStringLiteral("Trash"));
    return QFileInfo(trash).isDir();
}

// Qt 6.4 writes the original path into the information file as it is;
// file managers read it escaped as in URLs, so a name with a space or a line
// break could not be put back. The file is the one Qt has just
// made; it is rewritten in place, never through a link. A path Qt escaped
// itself is left as it is.
void EscapeInfoPath(const QString& trashedFile, const String& original)
{
    const QFileInfo trashed(trashedFile);
    const QByteArray info = QFile::encodeName(trashed.dir().absolutePath() + QStringLiteral("/../info/") +
                                              trashed.fileName() + QStringLiteral(".trashinfo"));
    const int fd = open(info.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    String text(4096, '\0');
    const ssize_t size = read(fd, text.data(), text.size());
    text.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const String key = "\nPath=";
    const size_t start = text.find(key);
    const size_t end = start == String::npos ? String::npos : text.find('\n', start + key.size());
    if (end != String::npos) {
        const String path = text.substr(start + key.size(), end - start - key.size());
        const String escaped = FileUri(path).substr(String("file://").size());
        const bool raw =
            original.size() >= path.size() && original.compare(original.size() - path.size(), path.size(), path) == 0;
        if (raw && escaped != path) {
            text.replace(start + key.size(), path.size(), escaped);
            if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
        }
    }
    close(fd);
}

}  // namespace

// Qt's trash takes names as text: a name whose bytes do not come back from
// text unchanged could name another file, and is refused.
void MoveToTrash(const String& fileName)
{
    const QByteArray bytes = QByteArray::fromStdString(fileName);
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        throw Exception("Cannot move " + fileName + " to the trash: its name is not valid text");
    if (!HomeTrashReady())
        throw Exception("Cannot move " + fileName + " to the trash: the trash folder cannot be made");
    QFile file(name);
    if (file.moveToTrash()) {
        EscapeInfoPath(file.fileName(), fileName);
        return;
    }
    const String reason = file.errorString().toStdString();
    throw Exception("Cannot move " + fileName + " to the trash: " + (reason.empty() ? "no trash folder" : reason));
}
