// Prints the X clipboard's text as UTF-8, for end-to-end tests that copy what a field shows
// (Ctrl+A, Ctrl+C) and compare it. With "clear" it empties the clipboard instead: it takes the
// clipboard and ends, which leaves the clipboard without an owner, so that a test can tell when
// the copy it asked for has arrived.
// Usage: kelvaro_clipboardtext [clear]
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const bool clear = argc > 1 && std::strcmp(argv[1], "clear") == 0;
    QGuiApplication app(argc, argv);
    if (clear) {
        QGuiApplication::clipboard()->setText(QString());
        return 0;
    }
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}
