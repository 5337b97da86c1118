// The end-to-end tests' stand-in for a file manager: a small window, titled "kelvaro drag source",
// in the bottom right corner of the screen. A press of the first button in it starts a drag of the
// files named on the command line, offered as a file manager offers them (text/uri-list, each
// path's bytes percent-encoded, so that any name comes through). When the drag ends it prints
// "copied" or "refused" and hides, but runs on until it is ended: the target asks for the
// dragged data only after the drag has ended here.
// Usage: kelvaro_dragsource FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QByteArray uriList) : uriList_(std::move(uriList)) {
        setWindowTitle(QStringLiteral("kelvaro drag source"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        setGeometry(screen.right() - 220, screen.bottom() - 120, 200, 100);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uriList_);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
        hide();
    }

private:
    QByteArray uriList_;
};

}  // namespace

int main(int argc, char **argv) {
    // The paths are taken from argv as bytes before the toolkit sees them as text.
    QByteArray uriList;
    for (int i = 1; i < argc; ++i)
        uriList += "file://" + QByteArray(argv[i]).toPercentEncoding("/") + "\r\n";
    QApplication app(argc, argv);
    DragSource window(uriList);
    window.show();
    // Hidden, the window must not end the program.
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
