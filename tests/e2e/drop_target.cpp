// Another program's window that takes drops of files, as a file manager
// does: drop_target OUTPUT. It accepts a drag that offers text/uri-list,
// and on the drop writes the action the drag proposed ("copy" or "move") on
// the first line of OUTPUT, the URI list's bytes after it, then ends.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>
#include <utility>

namespace {

class DropWindow : public QWidget {
public:
    explicit DropWindow(QString output) : FOutput(std::move(output)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }

    void dropEvent(QDropEvent* event) override
    {
        QFile file(FOutput);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(event->proposedAction() == Qt::MoveAction ? "move\n" : "copy\n");
            file.write(event->mimeData()->data(QStringLiteral("text/uri-list")));
        }
        event->acceptProposedAction();
        QApplication::quit();
    }

private:
    QString FOutput;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    DropWindow window(QString::fromLocal8Bit(argv[1]));
    window.setWindowTitle(QStringLiteral("drop target"));
    window.setGeometry(660, 100, 300, 300);
    window.show();
    return app.exec();
}
