/*
 * Filters the drag and drop events of the window and its text fields before the widgets see them.
 * While a drag moves, only the kind of its data and the busy state decide whether it is let in;
 * what it names is read at the drop, which ends in one of two signals. Other events pass on
 * untouched.
 */
#include "gui/FileDrops.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace gui {

namespace {

// What a drop names: the local files, or else what it holds instead.
struct DroppedFiles {
    QStringList paths;
    QString instead;
};

// All or nothing: two files dropped together with one web link give no paths, only the link's text
// in `instead`.
DroppedFiles droppedFiles(const QMimeData& dropped) {
    const QList<QUrl> urls = dropped.urls();
    const auto notLocal =
        std::find_if(urls.cbegin(), urls.cend(), [](const QUrl& url) { return !url.isLocalFile(); });
    // An empty list also leaves `notLocal` at the end, so it is ruled out separately: plain text
    // must not count as files.
    if (!urls.isEmpty() && notLocal == urls.cend()) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths.append(QDir::toNativeSeparators(url.toLocalFile()));
        return {paths, QString()};
    }
    // Named as the operator saw it: the link, or the start of the text.
    return {{}, notLocal != urls.cend() ? notLocal->toDisplayString() : dropped.text().left(100)};
}

} // namespace

// The window owns the filter as its parent.
FileDrops::FileDrops(QWidget* window, const QList<QWidget*>& textFields, std::function<bool()> busy)
    : QObject(window), busy_(std::move(busy)) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* textField : textFields)
        textField->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool takes = !busy_() && (drag->mimeData()->hasUrls() || drag->mimeData()->hasText());
        drag->setAccepted(takes);
        if (takes)
            drag->setDropAction(Qt::CopyAction);
        // Handled here even when refused, so that a text field does not go on to accept the drag
        // itself.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The source is told of a copy, so that one offering a move has no cause to remove its
        // files.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        const DroppedFiles dropped = droppedFiles(*drop->mimeData());
        if (dropped.paths.isEmpty())
            emit notFilesDropped(dropped.instead);
        else
            emit filesDropped(dropped.paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace gui
