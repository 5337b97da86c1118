// Drops made in the test's own process, delivered as the window system delivers them: to the
// deepest widget under the pointer (a text area's viewport, not the text area itself).
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <string>
#include <vector>

namespace kelvarotest {

// The data of a drag of these local files, as file managers write it: each path's bytes
// percent-encoded, so that a name that is not UTF-8 comes through too.
inline QMimeData *filesData(const std::vector<std::string> &paths) {
    QByteArray list;
    for (const auto &p : paths)
        list += "file://" + QByteArray::fromStdString(p).toPercentEncoding("/") + "\r\n";
    auto *data = new QMimeData;
    data->setData("text/uri-list", list);
    return data;
}

// Drops data (taken over) at the centre of control: enter, then drop, on the widget that lies
// there. Answers whether the drop was taken.
inline bool dropOn(QWidget *control, QMimeData *data) {
    QPoint at = control->rect().center();
    QWidget *target = control;
    if (QWidget *under = control->childAt(at)) {
        at = under->mapFrom(control, at);
        target = under;
    }
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    const bool taken = drop.isAccepted();
    delete data;
    return taken;
}

}  // namespace kelvarotest
